#include "driver/Rewrite.h"

#include <utility>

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
  const std::string_view text = select.getText();
  node = std::make_unique<HashJoin>(text, std::move(product), std::move(select).takeCondition());
}

}  // namespace

void rewrite(std::unique_ptr<Expression>& root) {
  // Down the chain of first operands in a loop, as they are evaluated: a
  // deep query is rewritten without a stack frame or an entry a level. A
  // node is rewritten before its operands, which stay the operands of what
  // replaces it. Second operands nest as deep as in the query.
  for (std::unique_ptr<Expression>* slot = &root; slot != nullptr;
       slot = (*slot)->firstOperandSlot()) {
    joinSelectOfProduct(*slot);
    if (std::unique_ptr<Expression>* second = (*slot)->secondOperandSlot()) {
      rewrite(*second);
    }
  }
}

}  // namespace raeval
