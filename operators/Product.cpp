#include "operators/Product.h"

#include "store/Error.h"
#include "store/Limits.h"

namespace raeval {

Relation Product::getRelation() const {
  const Relation a = operands.left->getRelation();
  const Relation b = operands.right->getRelation();
  const std::size_t m = a.getM() + b.getM();
  if (m > MAX_COLUMN) {
    throw Error(
        "product gives " + std::to_string(m) + " columns, more than " + std::to_string(MAX_COLUMN),
        operands.text);
  }
  const std::size_t n = a.getN() * b.getN();
  if (n > MAX_ROW) {
    throw Error(
        "product gives " + std::to_string(n) + " rows, more than " + std::to_string(MAX_ROW),
        operands.text);
  }
  return Relation::product(a, b);
}

}  // namespace raeval
