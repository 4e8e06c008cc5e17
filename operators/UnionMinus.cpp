#include "operators/UnionMinus.h"

#include <cstdint>
#include <numeric>
#include <vector>

#include "driver/Create.h"
#include "store/Error.h"
#include "store/Limits.h"

namespace raeval {

Operands::Operands(std::string_view arguments, ParseContext& context, std::string_view keyword)
    : text(arguments), warnings(context.getWarnings()) {
  const auto [first, second] =
      context.splitInTwo(arguments, keyword, "takes exactly two operands separated by a comma");
  left = create(first, context);
  right = create(second, context);
}

namespace {

// One merge pass over both operands sorted ascending. A row of B is taken
// when it is less than the current row of A; equal rows pair off, A's row
// standing for both; otherwise A's row is taken. With a total order this is
// the sorted union (or difference, when B's rows are dropped) of the two.
Relation merge(const Operands& operands, bool keepRowsOfB, std::string_view keyword) {
  Relation a = operands.left->getRelation();
  Relation b = operands.right->getRelation();
  if (a.getColumns() != b.getColumns()) {
    operands.warnings.add(WarningKind::DifferentColumns,
                          "the operands of " + std::string(keyword) + " have different columns, " +
                              definitionsOf(a.getColumns()) + " and " +
                              definitionsOf(b.getColumns()) +
                              "; the second one's rows are read under the first one's columns",
                          operands.text);
  }
  // Both operands under A's columns, so that one order sorts both and
  // drives the merge: A's rows first, then B's.
  const std::uint32_t rowsOfA = static_cast<std::uint32_t>(a.getN());
  const std::uint32_t rowsOfB = static_cast<std::uint32_t>(b.getN());
  Relation both = Relation::concatenate(std::move(a), std::move(b));
  std::vector<std::uint32_t> rowsA(rowsOfA);
  std::iota(rowsA.begin(), rowsA.end(), 0);
  std::vector<std::uint32_t> rowsB(rowsOfB);
  std::iota(rowsB.begin(), rowsB.end(), rowsOfA);
  const std::vector<std::uint32_t> fromA =
      both.sortedPositions(std::move(rowsA), Relation::Repeats::Keep);
  const std::vector<std::uint32_t> fromB =
      both.sortedPositions(std::move(rowsB), Relation::Repeats::Keep);

  std::vector<std::uint32_t> kept;
  const auto append = [&](std::uint32_t row) {
    if (kept.size() == MAX_ROW) {
      throw Error(std::string(keyword) + " gives more than " + std::to_string(MAX_ROW) + " rows",
                  operands.text);
    }
    kept.push_back(row);
  };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < fromA.size() || j < fromB.size()) {
    if (i == fromA.size() || (j < fromB.size() && both.precedes(fromB[j], fromA[i]))) {
      if (keepRowsOfB) {
        append(fromB[j]);
      }
      ++j;
    } else if (j == fromB.size() || !both.sameTexts(fromA[i], fromB[j])) {
      append(fromA[i++]);
    } else {
      if (keepRowsOfB) {
        append(fromA[i]);
      }
      ++i;
      ++j;
    }
  }
  both.keepRows(kept);
  return both;
}

}  // namespace

Relation Union::getRelation() const {
  return merge(operands, true, "union");
}

Relation Minus::getRelation() const {
  return merge(operands, false, "minus");
}

}  // namespace raeval
