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

Relation Select::getRelation() const {
  Relation result = expr->getRelation();
  // The condition is made ready for this relation's columns: a select is
  // evaluated once, and its condition belongs to it alone.
  cond->prepare(result.getColumns(), warnings);
  result.keepRows(cond->rowsWhere(result));
  result.setName("");
  return result;
}

}  // namespace raeval
