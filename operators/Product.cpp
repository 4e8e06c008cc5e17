#include "operators/Product.h"

#include "store/messages/Error.h"
#include "store/table/Limits.h"

namespace raeval {

Relation Product::apply(Relation&& first) const {
  const Relation second = operands.right->getRelation();
  const std::size_t m = first.getM() + second.getM();
  if (m > MAX_COLUMN) {
    throw Error(
        "product gives " + std::to_string(m) + " columns, more than " + std::to_string(MAX_COLUMN),
        operands.text);
  }
  const std::size_t n = first.getN() * second.getN();
  if (n > MAX_ROW) {
    throw Error(
        "product gives " + std::to_string(n) + " rows, more than " + std::to_string(MAX_ROW),
        operands.text);
  }
  return Relation::product(first, second);
}

}  // namespace raeval
