#include "driver/Rewrite.h"

#include <utility>
#include <vector>

#include "operators/HashJoin.h"
#include "operators/Product.h"
#include "operators/Select.h"

namespace raeval {

namespace {

// select(product(E1, E2), F) as a join: it finds F's pairs by hashing where
// it can, and tests every pair where it cannot, as the select does.
void joinSelectOfProduct(std::unique_ptr<Expression>& node) {
  if (node->kind() != ExpressionKind::Select) {
    return;
  }
  auto& select = static_cast<Select&>(*node);
  std::unique_ptr<Expression>& operand = *select.firstOperandSlot();
  if (operand->kind() != ExpressionKind::Product) {
    return;
  }
  std::unique_ptr<Product> product(static_cast<Product*>(operand.release()));
  Warnings& warnings = select.getWarnings();
  const std::string_view text = select.getText();
  node = std::make_unique<HashJoin>(text, std::move(product), std::move(select).takeCondition(),
                                    warnings);
}

}  // namespace

void rewrite(std::unique_ptr<Expression>& root) {
  // Down the chain of first operands in a loop, as they are evaluated: a
  // deep query is rewritten without a stack frame a level. Second operands
  // nest as deep as in the query.
  std::vector<std::unique_ptr<Expression>*> chain{&root};
  while (std::unique_ptr<Expression>* below = (*chain.back())->firstOperandSlot()) {
    chain.push_back(below);
  }
  for (auto slot = chain.rbegin(); slot != chain.rend(); ++slot) {
    if (std::unique_ptr<Expression>* second = (**slot)->secondOperandSlot()) {
      rewrite(*second);
    }
    joinSelectOfProduct(**slot);
  }
}

}  // namespace raeval
