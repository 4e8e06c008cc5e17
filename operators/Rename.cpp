#include "operators/Rename.h"

#include "driver/Create.h"
#include "operators/ColumnNames.h"
#include "store/Error.h"
#include "store/Text.h"

namespace raeval {

Rename::Rename(std::string_view arguments, ParseContext& context) {
  const auto [operand, renaming] = context.splitAtFirst(
      arguments, "rename takes an expression and new names: rename(E, S(c1, ..., ck))");
  expr = create(operand, context);
  const std::size_t open = renaming.find('(');
  if (open == std::string_view::npos) {
    throw Error("rename needs the new column names in parentheses: S(c1, ..., ck)", renaming);
  }
  newName = trim(renaming.substr(0, open));
  // The last character of the last name is taken to be ")" and not looked
  // at; a list that ends with a comma ends with an empty name.
  std::string_view list = renaming.substr(open + 1);
  if (!list.empty() && list.back() != ',') {
    list.remove_suffix(1);
  }
  names = columnNames(list, "rename");
}

Relation Rename::getRelation() const {
  Relation result = expr->getRelation();
  result.setName(newName);
  Columns columns = result.getColumns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    columns[i].setName(i < names.size() ? names[i] : "");
  }
  result.setColumns(std::move(columns));
  return result;
}

}  // namespace raeval
