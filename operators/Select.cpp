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
    : Expression(arguments.call),
      expr(std::move(operand)),
      cond(condCreate(arguments.rest, context)),
      warnings(context.getWarnings()) {
}

Relation Select::apply(Relation&& relation, EvaluationContext& /*context*/) const {
  // The condition is made ready for this relation's columns: a select is
  // evaluated once, and its condition belongs to it alone.
  cond->prepare(relation.getColumns(), warnings);
  std::vector<std::uint32_t> kept = cond->rowsWhere(relation);
  cond->review(relation, warnings);
  relation.keepRows(std::move(kept));
  relation.setName("");
  return relation;
}

}  // namespace raeval
