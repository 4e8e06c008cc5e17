#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "driver/Expression.h"
#include "driver/ParseContext.h"
#include "operators/UnionMinus.h"

namespace raeval {

// product(E1, E2): every row of E1 paired with every row of E2, E1's order
// outermost; E1's columns followed by E2's.
class Product : public Expression {
 public:
  static Arguments split(std::string_view arguments, const ParseContext& context) {
    return Operands::split(arguments, context, "product");
  }
  Product(std::unique_ptr<Expression> first, const Arguments& arguments, ParseContext& context)
      : operands(std::move(first), arguments, context) {}
  const Expression* firstOperand() const override { return operands.left.get(); }
  Relation apply(Relation&& first) const override;

 private:
  Operands operands;
};

}  // namespace raeval
