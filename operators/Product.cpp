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
  Relation result;
  Columns columns = a.getColumns();
  columns.insert(columns.end(), b.getColumns().begin(), b.getColumns().end());
  result.setColumns(std::move(columns));
  result.reserveRows(n);
  for (const Row& first : a.getRows()) {
    for (const Row& second : b.getRows()) {
      std::vector<std::string_view> fields;
      fields.reserve(m);
      for (std::size_t k = 0; k < a.getM(); ++k) {
        fields.push_back(first[k]);
      }
      for (std::size_t k = 0; k < b.getM(); ++k) {
        fields.push_back(second[k]);
      }
      result.addRow(Row(std::move(fields)));
    }
  }
  return result;
}

}  // namespace raeval
