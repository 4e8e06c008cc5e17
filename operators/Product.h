#pragma once

#include <string_view>

#include "driver/Expression.h"
#include "driver/ParseContext.h"
#include "operators/UnionMinus.h"

namespace raeval {

// product(E1, E2): every row of E1 paired with every row of E2, E1's order
// outermost; E1's columns followed by E2's.
class Product : public Expression {
 public:
  Product(std::string_view arguments, ParseContext& context)
      : operands(arguments, context, "product") {}
  Relation getRelation() const override;

 private:
  Operands operands;
};

}  // namespace raeval
