#pragma once

#include <memory>
#include <string_view>

#include "driver/Expression.h"
#include "driver/ParseContext.h"
#include "driver/Visitor.h"
#include "operators/UnionMinus.h"

namespace raeval {

// divide(E1, E2): with X the columns of E1 whose names E2 lacks, in E1's
// order, and Y the columns of E2, in its order, the rows of project(E1, X)
// that E1 holds with every row of project(E2, Y); row for row
//   minus(project(E1, X),
//         project(minus(product(project(E1, X), project(E2, Y)),
//                       project(E1, X, Y)), X))
// (a name, in each project, is the last column of that name). Every column
// of E2 must be one of E1, and E1 must have one more; found in one pass
// over E1 with a hash of E2's rows.
class Divide : public TwoOperands {
 public:
  static Arguments split(std::string_view arguments, const ParseContext& context) {
    return Operands::split(arguments, context, "divide");
  }
  using TwoOperands::TwoOperands;
  ExpressionKind kind() const override { return ExpressionKind::Divide; }
  void accept(ExpressionVisitor& visitor) const override { visitor.visit(*this); }
  Relation apply(Relation&& first, EvaluationContext& context) const override;
};

}  // namespace raeval
