#include "driver/Expression.h"

#include <csignal>
#include <vector>

#include "store/messages/Error.h"

namespace raeval {

namespace {

volatile std::sig_atomic_t interruptionRequested = 0;

void stopIfInterrupted() {
  if (interruptionRequested != 0) {
    interruptionRequested = 0;
    throw Error("interrupted");
  }
}

}  // namespace

void requestInterruption() {
  interruptionRequested = 1;
}

void clearInterruption() {
  interruptionRequested = 0;
}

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
