#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/Expression.h"
#include "driver/ParseContext.h"

namespace raeval {

// rename(E, S(c1, ..., ck)): E's rows, in E's order, under the relation name
// S and the column names c1 to ck by position. Columns without a name given
// get an empty name; names beyond the columns are ignored.
class Rename : public Expression {
 public:
  // The operand and S(c1, ..., ck); an Error unless there are both and no more.
  static Arguments split(std::string_view arguments, const ParseContext& context);
  Rename(std::unique_ptr<Expression> operand, const Arguments& arguments, ParseContext& context);
  const Expression* firstOperand() const override { return expr.get(); }
  Relation apply(Relation&& relation) const override;

 private:
  // Reads S(c1, ..., ck).
  void readNames(std::string_view renaming, const ParseContext& context);
  // Warns that `given` names do not fit `m` columns.
  void warnAboutCount(std::size_t given, std::size_t m) const;
  // `columns` under the new names.
  Columns renamed(const Columns& columns) const;

  std::unique_ptr<Expression> expr;
  std::string_view newName;             // a view into the query line
  std::vector<std::string_view> names;  // views into the query line
  std::string_view list;                // the names as written, which warnings point at
  Warnings& warnings;
};

}  // namespace raeval
