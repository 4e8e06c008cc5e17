#include "operators/UnionMinus.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "driver/Create.h"
#include "driver/EvaluationContext.h"
#include "store/messages/Error.h"

namespace raeval {

Arguments Operands::split(std::string_view arguments, const ParseContext& context,
                          std::string_view keyword) {
  const auto [first, second] =
      context.splitInTwo(arguments, keyword, "takes exactly two operands separated by a comma");
  return {arguments, first, second};
}

Operands::Operands(std::unique_ptr<Expression> first, const Arguments& arguments,
                   ParseContext& context)
    : left(std::move(first)), right(create(arguments.rest, context)), text(arguments.text) {
}

namespace {

// Whether union or minus over columns `a` and `b` is relational algebra at
// all: as many columns, each int where the other's is int. Names and widths
// may differ.
bool compatible(const Columns& a, const Columns& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const Column& x, const Column& y) {
           return (x.getType() == INT_TYPE) == (y.getType() == INT_TYPE);
         });
}

}  // namespace

// Both operands sorted together, A's rows before B's: each run of rows
// with the same texts then holds A's copies of a row before B's. A union
// keeps as many copies as the operand that has more, a difference A's
// copies beyond those B has (none when B has as many), an intersection as
// many as the operand that has fewer, so that repeated rows pair off one
// for one. The copies are the same text, so which rows of a run stand for
// them does not show: the first ones do.
Relation combine(Relation a, const Operands& operands, Combining how, std::string_view keyword,
                 EvaluationContext& context) {
  Relation b = operands.right->getRelation(context);
  if (a.getColumns() != b.getColumns()) {
    context.warnings().add(
        compatible(a.getColumns(), b.getColumns()) ? WarningKind::DifferentColumns
                                                   : WarningKind::IncompatibleColumns,
        "the operands of " + std::string(keyword) + " have different columns, " +
            definitionsOf(a.getColumns()) + " and " + definitionsOf(b.getColumns()) +
            "; the second one's rows are read under the first one's columns",
        operands.text);
  }
  // Both operands under A's columns, so that one order sorts both: A's
  // rows first, then B's.
  const std::size_t rowsOfA = a.getN();
  Relation both = Relation::concatenate(std::move(a), std::move(b));
  std::vector<std::uint32_t> rows(both.getN());
  std::iota(rows.begin(), rows.end(), 0);
  const Relation::Sorted sorted = both.sortPositions(std::move(rows));

  std::vector<std::uint32_t> kept;
  for (std::size_t run = 0, next = 0; run < sorted.positions.size(); run = next) {
    std::size_t copiesInA = 0;
    for (next = run;
         next < sorted.positions.size() && (next == run || sorted.repeatsPrevious[next]); ++next) {
      copiesInA += sorted.positions[next] < rowsOfA ? 1 : 0;
    }
    const std::size_t copiesInB = next - run - copiesInA;
    const std::size_t copies = how == Combining::Union ? std::max(copiesInA, copiesInB)
                               : how == Combining::Minus
                                   ? copiesInA - std::min(copiesInA, copiesInB)
                                   : std::min(copiesInA, copiesInB);
    if (kept.size() + copies > context.limits().rows) {
      throw LimitError(std::string(keyword) + " gives more than " +
                           std::to_string(context.limits().rows) +
                           " rows; raise the limit with --row-limit",
                       operands.text);
    }
    kept.insert(kept.end(), sorted.positions.begin() + static_cast<std::ptrdiff_t>(run),
                sorted.positions.begin() + static_cast<std::ptrdiff_t>(run + copies));
  }
  both.keepRows(std::move(kept));
  return both;
}

Relation Union::apply(Relation&& first, EvaluationContext& context) const {
  return combine(std::move(first), operands, Combining::Union, "union", context);
}

Relation Minus::apply(Relation&& first, EvaluationContext& context) const {
  return combine(std::move(first), operands, Combining::Minus, "minus", context);
}

}  // namespace raeval
