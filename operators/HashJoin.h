#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "conditions/Condition.h"
#include "driver/Expression.h"
#include "driver/Visitor.h"
#include "operators/Product.h"
#include "operators/Rename.h"

namespace raeval {

// select(product(E1, E2), F), or select(rename(product(E1, E2), ...), F)
// through any renames, run as a join where F is an EQ of a column of E1
// and a column of E2, or an AND whose first comparison is one: the
// texts of E2's column are hashed, each row of E1 finds its partners, and
// F is tested on those pairs alone. The rows, their order, the warnings
// and the errors are the select's: EQ compares texts exactly, the pairs
// come in the product's order, the product's limits hold, and F's
// comparisons are tested on the pairs the select's AND would have tested
// them on. Where F holds no such EQ for the operands' columns, the product
// is made and F tested on every pair, as the select does.
class HashJoin : public Expression {
 public:
  // In place of the select of `text` whose operand is `product` under
  // `renames` (the outermost first, each without its operand).
  HashJoin(std::string_view text, std::unique_ptr<Product> product,
           std::vector<std::unique_ptr<Rename>> renames, std::unique_ptr<Condition> condition);
  ExpressionKind kind() const override { return ExpressionKind::HashJoin; }
  void accept(ExpressionVisitor& visitor) const override { visitor.visit(*this); }
  const Expression* firstOperand() const override { return &product->left(); }
  Relation apply(Relation&& first, EvaluationContext& context) const override;

  const Expression& left() const { return product->left(); }
  const Expression& right() const { return product->right(); }
  const Condition& condition() const { return *cond; }
  // The renames between the select and the product, the outermost first.
  const std::vector<std::unique_ptr<Rename>>& renamesOfProduct() const { return renames; }
  std::unique_ptr<Expression>* firstOperandSlot() override { return product->firstOperandSlot(); }
  std::unique_ptr<Expression>* secondOperandSlot() override { return product->secondOperandSlot(); }

 private:
  // The columns of the product of `first` and `second` under the renames,
  // which warn as they would over the product.
  Columns columnsOf(const Relation& first, const Relation& second,
                    EvaluationContext& context) const;

  std::unique_ptr<Product> product;
  std::vector<std::unique_ptr<Rename>> renames;
  std::unique_ptr<Condition> cond;
};

}  // namespace raeval
