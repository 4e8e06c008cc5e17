#include "operators/UnionMinus.h"

#include "driver/Create.h"
#include "store/Error.h"
#include "store/Limits.h"

namespace raeval {

Operands::Operands(std::string_view arguments, ParseContext& context, std::string_view keyword)
    : text(arguments), warnings(context.getWarnings()) {
  const auto [first, second] = context.splitInTwo(
      arguments, std::string(keyword) + " takes exactly two operands separated by a comma");
  left = create(first, context);
  right = create(second, context);
}

namespace {

// One merge pass over both operands sorted ascending. A row of B is taken
// when it is less than the current row of A; equal rows pair off, A's row
// standing for both; otherwise A's row is taken. With a total order this is
// the sorted union (or difference, when B's rows are dropped) of the two.
// B's rows under A's columns, cut or padded to their number, so that one
// order sorts both operands and drives the merge.
Relation underColumns(Relation b, const Columns& columns) {
  Relation moved;
  moved.setColumns(columns);
  moved.reserveRows(b.getN());
  for (Row& row : b.takeRows()) {
    moved.addRow(std::move(row));
  }
  return moved;
}

Relation merge(const Operands& operands, bool keepRowsOfB, std::string_view keyword) {
  Relation a = operands.left->getRelation();
  Relation b = operands.right->getRelation();
  if (a.getColumns() != b.getColumns()) {
    operands.warnings.add(WarningKind::DifferentColumns,
                          "the operands of " + std::string(keyword) + " have different columns, " +
                              definitionsOf(a.getColumns()) + " and " + definitionsOf(b.getColumns()) +
                              "; the second one's rows are read under the first one's columns",
                          operands.text);
    b = underColumns(std::move(b), a.getColumns());
  }
  a.bubbleSort();
  b.bubbleSort();
  Relation result;
  result.setColumns(a.getColumns());
  std::vector<Row> rowsOfA = a.takeRows();
  std::vector<Row> rowsOfB = b.takeRows();
  const auto append = [&](Row& row) {
    if (result.getN() == MAX_ROW) {
      throw Error(std::string(keyword) + " gives more than " + std::to_string(MAX_ROW) + " rows",
                  operands.text);
    }
    result.addRow(std::move(row));
  };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < rowsOfA.size() || j < rowsOfB.size()) {
    if (i == rowsOfA.size() || (j < rowsOfB.size() && rowsOfB[j] < rowsOfA[i])) {
      if (keepRowsOfB) {
        append(rowsOfB[j]);
      }
      ++j;
    } else if (j == rowsOfB.size() || !(rowsOfA[i] == rowsOfB[j])) {
      append(rowsOfA[i++]);
    } else {
      if (keepRowsOfB) {
        append(rowsOfA[i]);
      }
      ++i;
      ++j;
    }
  }
  return result;
}

}  // namespace

Relation Union::getRelation() const {
  return merge(operands, true, "union");
}

Relation Minus::getRelation() const {
  return merge(operands, false, "minus");
}

}  // namespace raeval
