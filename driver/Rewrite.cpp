#include "driver/Rewrite.h"

#include <utility>
#include <vector>

#include "operators/HashJoin.h"
#include "operators/Product.h"
#include "operators/Rename.h"
#include "operators/Select.h"

namespace raeval {

namespace {

// select(product(E1, E2), F), through any renames of the product, as a
// join: it finds F's pairs by hashing where it can, and tests every pair
// where it cannot, as the select does.
void joinSelectOfProduct(std::unique_ptr<Expression>& node) {
  if (node->kind() != ExpressionKind::Select) {
    return;
  }
  std::unique_ptr<Expression>* below = node->firstOperandSlot();
  while ((*below)->kind() == ExpressionKind::Rename) {
    below = (*below)->firstOperandSlot();
  }
  if ((*below)->kind() != ExpressionKind::Product) {
    return;
  }
  std::unique_ptr<Product> product(static_cast<Product*>(below->release()));
  // The renames, the outermost first, each taken off its operand: the
  // innermost's is the product, taken already.
  std::vector<std::unique_ptr<Rename>> renames;
  for (std::unique_ptr<Expression> operand = std::move(*node->firstOperandSlot());
       operand != nullptr; operand = std::move(*renames.back()->firstOperandSlot())) {
    renames.emplace_back(static_cast<Rename*>(operand.release()));
  }
  auto& select = static_cast<Select&>(*node);
  const std::string_view text = select.getText();
  node = std::make_unique<HashJoin>(text, std::move(product), std::move(renames),
                                    std::move(select).takeCondition());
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
