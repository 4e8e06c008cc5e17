/*
 * Evaluates a node by entering its chain of first operands from the outside in, then applying them
 * from the inside out, checking before each application for a requested interruption.
 */
#include "driver/Expression.h"

#include <csignal>
#include <vector>

#include "store/messages/Error.h"

namespace raeval {

namespace {

volatile std::sig_atomic_t interruptionAsked = 0;

void stopIfInterrupted() {
  if (interruptionAsked != 0) {
    // Cleared before the throw, so that one request stops one evaluation and not the next.
    interruptionAsked = 0;
    throw Error("interrupted");
  }
}

}  // namespace

void requestInterruption() {
  interruptionAsked = 1;
}

void clearInterruption() {
  interruptionAsked = 0;
}

bool interruptionRequested() {
  return interruptionAsked != 0;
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
