#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/Expression.h"
#include "driver/ParseContext.h"
#include "driver/Visitor.h"

namespace raeval {

// rename(E, S(c1, ..., ck)): E's rows, in E's order, under the relation name
// S and the column names c1 to ck by position. Columns without a name given
// get an empty name; names beyond the columns are ignored.
class Rename : public Expression {
 public:
  // The operand and S(c1, ..., ck); an Error unless there are both and no more.
  static Arguments split(std::string_view arguments, const ParseContext& context);
  Rename(std::unique_ptr<Expression> operand, const Arguments& arguments, ParseContext& context);
  ExpressionKind kind() const override { return ExpressionKind::Rename; }
  void accept(ExpressionVisitor& visitor) const override { visitor.visit(*this); }
  const Expression* firstOperand() const override { return expr.get(); }
  Relation apply(Relation&& relation, EvaluationContext& context) const override;

  const Expression& operand() const { return *expr; }
  std::unique_ptr<Expression>* firstOperandSlot() override { return &expr; }
  // S of rename(E, S(c1, ..., ck)).
  std::string_view relationName() const { return newName; }
  // c1 to ck, as written.
  std::vector<std::string_view> newColumnNames() const;

 private:
  // Reads S(c1, ..., ck).
  void readNames(std::string_view renaming, const ParseContext& context);
  // Warns that `given` names do not fit `m` columns.
  void warnAboutCount(std::size_t given, std::size_t m, Warnings& warnings) const;
  // `columns` under the new names.
  static Columns renamed(const Columns& columns, const std::vector<std::string_view>& names);

  std::unique_ptr<Expression> expr;
  std::string_view newName;  // a view into the query line
  // The names as written, which warnings point at. They are read again when
  // the node is evaluated rather than kept apart: a list of them took 48
  // bytes of heap more a node, fresh pages in a query of many renames.
  std::string_view list;
};

}  // namespace raeval
