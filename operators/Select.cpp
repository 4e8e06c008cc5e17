#include "operators/Select.h"

#include "driver/Create.h"

namespace raeval {

Select::Select(std::string_view arguments, ParseContext& context)
    : warnings(context.getWarnings()) {
  const auto [operand, condition] = context.splitInTwo(
      arguments, "select takes an expression and a condition separated by a comma");
  expr = create(operand, context);
  cond = condCreate(condition, context);
}

Relation Select::getRelation() const {
  Relation operand = expr->getRelation();
  cond->check(operand.getColumns(), warnings);
  Relation result;
  result.setColumns(operand.getColumns());
  result.reserveRows(operand.getN());
  // The rows still see the operand's columns while the condition tests them.
  for (Row& row : operand.takeRows()) {
    if (cond->getValue(row)) {
      result.addRow(std::move(row));
    }
  }
  return result;
}

}  // namespace raeval
