#pragma once

#include <memory>
#include <string_view>

#include "driver/Expression.h"
#include "driver/ParseContext.h"
#include "driver/Visitor.h"
#include "operators/UnionMinus.h"

namespace raeval {

// intersect(E1, E2): minus(E1, minus(E1, E2)), row for row: the rows of E1
// that a row of E2 equals in text, in ascending order, each row as many
// times as the operand that holds it fewer times. The result has E1's
// columns, and E2's rows are read under them.
class Intersect : public TwoOperands {
 public:
  static Arguments split(std::string_view arguments, const ParseContext& context) {
    return Operands::split(arguments, context, "intersect");
  }
  using TwoOperands::TwoOperands;
  ExpressionKind kind() const override { return ExpressionKind::Intersect; }
  void accept(ExpressionVisitor& visitor) const override { visitor.visit(*this); }
  Relation apply(Relation&& first, EvaluationContext& context) const override {
    return combine(std::move(first), operands, Combining::Intersect, "intersect", context);
  }
};

}  // namespace raeval
