#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "driver/Expression.h"
#include "driver/ParseContext.h"
#include "driver/Visitor.h"
#include "store/table/Limits.h"

namespace raeval {

// The two operands of union, minus and product.
struct Operands {
  // The argument text split at its one top-level comma; an Error when it
  // has none or more than one.
  static Arguments split(std::string_view arguments, const ParseContext& context,
                         std::string_view keyword);
  // Parses the second operand.
  Operands(std::unique_ptr<Expression> first, const Arguments& arguments, ParseContext& context);

  std::unique_ptr<Expression> left;
  std::unique_ptr<Expression> right;
  std::string_view text;  // the argument text, which errors of the result point at
};

// An operator of two operands, E1 and E2, both read from its call: the
// first evaluated before it, the second by it.
class TwoOperands : public Expression {
 public:
  TwoOperands(std::unique_ptr<Expression> first, const Arguments& arguments, ParseContext& context)
      : Expression(arguments.call), operands(std::move(first), arguments, context) {}
  const Expression* firstOperand() const final { return operands.left.get(); }
  const Expression& left() const { return *operands.left; }
  const Expression& right() const { return *operands.right; }
  std::unique_ptr<Expression>* firstOperandSlot() final { return &operands.left; }
  std::unique_ptr<Expression>* secondOperandSlot() final { return &operands.right; }

 protected:
  Operands operands;
};

// The rows that union, minus and intersect keep of their operands' (the
// second evaluated here), sorted, under the first one's columns; `keyword`
// names the operator in messages, which point at the operands' text.
enum class Combining { Union, Minus, Intersect };
Relation combine(Relation first, const Operands& operands, Combining how, std::string_view keyword,
                 EvaluationContext& context);

// union(E1, E2): the rows of either operand, in ascending order, a row that
// both hold once for each pairing. The result has E1's columns, and E2's rows
// are read under them.
class Union : public TwoOperands {
 public:
  static Arguments split(std::string_view arguments, const ParseContext& context) {
    return Operands::split(arguments, context, "union");
  }
  using TwoOperands::TwoOperands;
  ExpressionKind kind() const override { return ExpressionKind::Union; }
  void accept(ExpressionVisitor& visitor) const override { visitor.visit(*this); }
  Relation apply(Relation&& first, EvaluationContext& context) const override;
};

// minus(E1, E2): the rows of E1 that no row of E2 equals in text, in
// ascending order, each row of E2 taking away at most one of E1.
class Minus : public TwoOperands {
 public:
  static Arguments split(std::string_view arguments, const ParseContext& context) {
    return Operands::split(arguments, context, "minus");
  }
  using TwoOperands::TwoOperands;
  ExpressionKind kind() const override { return ExpressionKind::Minus; }
  void accept(ExpressionVisitor& visitor) const override { visitor.visit(*this); }
  Relation apply(Relation&& first, EvaluationContext& context) const override;
};

}  // namespace raeval
