#include "operators/Select.h"

#include <utility>

#include "driver/EvaluationContext.h"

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
      cond(condCreate(arguments.rest, context)) {
}

Relation Select::apply(Relation&& relation, EvaluationContext& context) const {
  // A copy of the condition is made ready for this relation's columns and
  // notes what its tests saw: the node's own stays as it was parsed.
  const std::unique_ptr<Condition> tested = cond->clone();
  tested->prepare(relation.getColumns(), context.warnings());
  std::vector<std::uint32_t> kept = tested->rowsWhere(relation);
  tested->review(relation, context.warnings());
  relation.keepRows(std::move(kept));
  relation.setName("");
  return relation;
}

}  // namespace raeval
