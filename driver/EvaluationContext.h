#pragma once

#include <string>

#include "driver/Expression.h"
#include "store/table/Relation.h"

namespace raeval {

class Explanation;

// What one evaluation of a tree keeps apart from the tree: the record that
// --explain draws. A tree can be evaluated again, each time under a context
// of its own.
class EvaluationContext {
 public:
  // Records every node's evaluation in `explanation`, when there is one.
  explicit EvaluationContext(Explanation* explanation = nullptr) : explanation(explanation) {}

  // Evaluation reaches `node`, before any of its operands.
  void entering(const Expression& node);
  // The node entered last that has not given its relation gave `result`.
  void gave(const Relation& result);
  // What the node being evaluated tells of how it ran, for --explain.
  void note(std::string text);

 private:
  Explanation* explanation;
};

}  // namespace raeval
