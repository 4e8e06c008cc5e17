#include "operators/Select.h"

#include "driver/Create.h"

namespace raeval {

Select::Select(std::string_view arguments, ParseContext& context)
    : warnings(context.getWarnings()) {
  const auto [operand, condition] = context.splitInTwo(
      arguments, "select", "takes an expression and a condition separated by a comma");
  expr = create(operand, context);
  cond = condCreate(condition, context);
}

Relation Select::getRelation() const {
  Relation result = expr->getRelation();
  const Columns& columns = result.getColumns();
  cond->check(columns, warnings);
  std::vector<std::uint32_t> kept;
  for (std::size_t row = 0; row < result.getN(); ++row) {
    if (cond->getValue(result.getRow(row), columns)) {
      kept.push_back(static_cast<std::uint32_t>(row));
    }
  }
  result.keepRows(kept);
  result.setName("");
  return result;
}

}  // namespace raeval
