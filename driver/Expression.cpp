/*
 * Evaluates the chain of first operands and reports each step to the explanation, if the context
 * holds one. Entries are opened on the walk down and closed on the way back up, so the node
 * entered last is finished first.
 */
#include "driver/Expression.h"

#include <vector>

#include "driver/EvaluationContext.h"
#include "driver/Explain.h"
#include "store/table/Interruption.h"

namespace raeval {

Relation Expression::getRelation(EvaluationContext& context) const {
  const InterruptionScope interruption(context.interruptionFlag());
  std::vector<const Expression*> chain;
  for (const Expression* node = this; node != nullptr; node = node->firstOperand()) {
    context.entering(*node);
    chain.push_back(node);
  }
  Relation relation;
  for (auto node = chain.rbegin(); node != chain.rend(); ++node) {
    stopIfInterrupted();
    // For select(project(R, a), c) the chain holds select, project, R, so apply runs on R, then
    // project, then select, each consuming the relation before it.
    relation = (*node)->apply(std::move(relation), context);
    context.gave(relation);
  }
  return relation;
}

Relation Expression::getRelation() const {
  Warnings ignored;
  EvaluationContext context(ignored, Limits{});
  return getRelation(context);
}

void EvaluationContext::entering(const Expression& node) {
  if (explanation != nullptr) {
    explanation->begin(node.getText(), node.kind() == ExpressionKind::Select);
  }
}

void EvaluationContext::note(std::string text) {
  if (explanation != nullptr) {
    explanation->note(std::move(text));
  }
}

void EvaluationContext::gave(const Relation& result) {
  if (explanation != nullptr) {
    explanation->end(result);
  }
}

}  // namespace raeval
