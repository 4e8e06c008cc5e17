#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "driver/Expression.h"
#include "driver/ParseContext.h"
#include "driver/Visitor.h"

namespace raeval {

// What a name of project reads: the position of the last column named
// `name`, or NO_COLUMN.
inline constexpr std::size_t NO_COLUMN = static_cast<std::size_t>(-1);
std::size_t lastColumnNamed(const Columns& columns, std::string_view name);

// The distinct rows of `relation`, sorted, the first of equal rows kept:
// what project gives of the columns it keeps.
Relation distinctSorted(Relation relation);

// project(E, c1, ..., ck): the columns of E named c1 to ck, in that order,
// each distinct combination of their field texts once, rows sorted. A name
// that no column of E carries is an error; one that several carry means the
// last of them.
class Project : public Expression {
 public:
  // The operand and the column names; an Error when there are no names.
  static Arguments split(std::string_view arguments, const ParseContext& context);
  Project(std::unique_ptr<Expression> operand, const Arguments& arguments, ParseContext& context);
  ExpressionKind kind() const override { return ExpressionKind::Project; }
  void accept(ExpressionVisitor& visitor) const override { visitor.visit(*this); }
  const Expression* firstOperand() const override { return expr.get(); }
  Relation apply(Relation&& relation, EvaluationContext& context) const override;

  const Expression& operand() const { return *expr; }
  std::unique_ptr<Expression>* firstOperandSlot() override { return &expr; }
  // The column names, as written.
  const std::vector<std::string_view>& namesProjected() const { return names; }

 private:
  std::unique_ptr<Expression> expr;
  std::vector<std::string_view> names;  // views into the query line
};

}  // namespace raeval
