#include "operators/Select.h"

#include <utility>

namespace raeval {

Arguments Select::split(std::string_view arguments, const ParseContext& context) {
  const auto [operand, condition] = context.splitInTwo(
      arguments, "select", "takes an expression and a condition separated by a comma");
  return {arguments, operand, condition};
}

Select::Select(std::unique_ptr<Expression> operand, const Arguments& arguments,
               ParseContext& context)
    : expr(std::move(operand)),
      cond(condCreate(arguments.rest, context)),
      warnings(context.getWarnings()) {
}

namespace {

// The positions of the rows for which `condition` holds. Out of line: a
// row's reader takes 2 KiB of stack, which would otherwise sit in the
// frame of every select of a nested query while its operand is evaluated.
[[gnu::noinline]] std::vector<std::uint32_t> rowsWhere(const Condition& condition,
                                                       const Relation& relation) {
  std::vector<std::uint32_t> kept;
  // Room for every row: pages of it that no kept row reaches are never
  // touched, and growing by doubling would copy at every step.
  kept.reserve(relation.getN());
  for (std::size_t position = 0; position < relation.getN(); ++position) {
    if (condition.getValue(Row(relation, position))) {
      kept.push_back(static_cast<std::uint32_t>(position));
    }
  }
  return kept;
}

}  // namespace

Relation Select::getRelation() const {
  Relation result = expr->getRelation();
  // The condition is made ready for this relation's columns: a select is
  // evaluated once, and its condition belongs to it alone.
  cond->prepare(result.getColumns(), warnings);
  result.keepRows(rowsWhere(*cond, result));
  result.setName("");
  return result;
}

}  // namespace raeval
