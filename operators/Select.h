#pragma once

#include <memory>
#include <string_view>

#include "conditions/Condition.h"
#include "driver/Expression.h"
#include "driver/ParseContext.h"
#include "driver/Visitor.h"

namespace raeval {

// select(E, F): the rows of E for which the condition F holds, in E's order,
// duplicates kept.
class Select : public Expression {
 public:
  // The operand and the condition; an Error unless there are both and no more.
  static Arguments split(std::string_view arguments, const ParseContext& context);
  Select(std::unique_ptr<Expression> operand, const Arguments& arguments, ParseContext& context);
  ExpressionKind kind() const override { return ExpressionKind::Select; }
  void accept(ExpressionVisitor& visitor) const override { visitor.visit(*this); }
  const Expression* firstOperand() const override { return expr.get(); }
  Relation apply(Relation&& relation, EvaluationContext& context) const override;

  const Expression& operand() const { return *expr; }
  const Condition& condition() const { return *cond; }
  std::unique_ptr<Expression>* firstOperandSlot() override { return &expr; }
  // The condition, taken out of a select that the rewrite stage replaces.
  std::unique_ptr<Condition> takeCondition() && { return std::move(cond); }

 private:
  std::unique_ptr<Expression> expr;
  std::unique_ptr<Condition> cond;
};

}  // namespace raeval
