#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "conditions/Condition.h"
#include "driver/Expression.h"
#include "driver/ParseContext.h"
#include "driver/Visitor.h"
#include "operators/UnionMinus.h"

namespace raeval {

// join(E1, E2, C): the rows and columns of select(product(E1, E2), C), in
// its order, found by hashing where C is an EQ of a column of each operand
// (or an AND whose first comparison is one) and else by testing the pairs
// of each row of E1 at once. Its row limit counts the rows it keeps: the
// product is no relation of its own.
//
// join(E1, E2), the natural join: the columns of E1, then those of E2
// whose names E1 lacks; the pairs whose columns of equal name hold equal
// texts, in the product's order. Of a name that stands twice in an operand
// the first column is compared, with a warning; operands that share no
// name give their product, with a warning.
class Join : public Expression {
 public:
  // The first operand and the rest: the second, and the condition if any.
  static Arguments split(std::string_view arguments, const ParseContext& context);
  Join(std::unique_ptr<Expression> first, const Arguments& arguments, ParseContext& context);
  ExpressionKind kind() const override { return ExpressionKind::Join; }
  void accept(ExpressionVisitor& visitor) const override { visitor.visit(*this); }
  const Expression* firstOperand() const override { return operands.left.get(); }
  Relation apply(Relation&& first, EvaluationContext& context) const override;

  const Expression& left() const { return *operands.left; }
  const Expression& right() const { return *operands.right; }
  // None for the natural join.
  const Condition* condition() const { return cond.get(); }
  std::unique_ptr<Expression>* firstOperandSlot() override { return &operands.left; }
  std::unique_ptr<Expression>* secondOperandSlot() override { return &operands.right; }

 private:
  // The second operand's text and the condition's, if any.
  using Rest = std::pair<std::string_view, std::optional<std::string_view>>;
  Join(std::unique_ptr<Expression> first, const Arguments& arguments, const Rest& rest,
       ParseContext& context);
  Relation onCondition(const Relation& first, const Relation& second,
                       EvaluationContext& context) const;
  Relation natural(const Relation& first, const Relation& second, EvaluationContext& context) const;

  Operands operands;
  std::unique_ptr<Condition> cond;
  // What the selects above and the join's own condition compare, read while
  // parsing, for the warning of operands that share a column name and are
  // joined by nothing (see Product).
  std::optional<std::vector<std::pair<std::string_view, std::string_view>>> compared;
};

}  // namespace raeval
