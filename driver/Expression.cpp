#include "driver/Expression.h"

#include <vector>

#include "store/messages/Error.h"
#include "store/table/Interruption.h"

namespace raeval {

Relation Expression::getRelation() const {
  std::vector<const Expression*> chain;
  for (const Expression* node = this; node != nullptr; node = node->firstOperand()) {
    node->enter();
    chain.push_back(node);
  }
  Relation relation;
  for (auto node = chain.rbegin(); node != chain.rend(); ++node) {
    stopIfInterrupted();
    relation = (*node)->apply(std::move(relation));
  }
  return relation;
}

}  // namespace raeval
