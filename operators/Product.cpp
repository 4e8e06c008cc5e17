/*
 * Evaluates the right operand once the left relation is in hand, then checks the result's size
 * against both limits before pairing a single row.
 */
#include "operators/Product.h"

#include "store/messages/Error.h"

namespace raeval {

Relation Product::apply(Relation&& first) const {
  const Relation second = operands.right->getRelation();
  const Limits& limits = operands.limits;
  const std::size_t m = first.getM() + second.getM();
  // Tested first, so a product past both limits reports its columns.
  if (m > limits.columns) {
    throw LimitError("product gives " + std::to_string(m) + " columns, more than " +
                    std::to_string(limits.columns) +
                    "; project its operands on the columns needed first, or raise the limit "
                    "with --column-limit",
                operands.text);
  }
  // Both counts are within the row limit, so their product fits in 64 bits.
  const std::size_t n = first.getN() * second.getN();
  // With a limit of 10000, 100 by 100 rows pass and 101 by 100 throw; an empty operand gives 0
  // rows and passes.
  if (n > limits.rows) {
    throw LimitError("product gives " + std::to_string(n) + " rows, more than " +
                    std::to_string(limits.rows) +
                    "; select or project its operands first, so that it pairs fewer rows, or "
                    "raise the limit with --row-limit",
                operands.text);
  }
  return Relation::product(first, second);
}

}  // namespace raeval
