#pragma once

#include <atomic>
#include <string>

#include "driver/Expression.h"
#include "store/messages/Diagnostics.h"
#include "store/table/Limits.h"
#include "store/table/Relation.h"

namespace raeval {

class Explanation;

// What one evaluation of a tree keeps apart from the tree, which never
// changes once built: the warnings it finds, the limits its relations are
// held to, the flag that interrupts it, and the record that --explain
// draws. A tree can be evaluated again, and by several evaluations at once,
// each under a context of its own.
class EvaluationContext {
 public:
  // Warnings go to `warnings`; every node's evaluation is recorded in
  // `explanation`, when there is one; `interruption`, when set, stops the
  // evaluation (the Error "interrupted") within a few thousand rows.
  EvaluationContext(Warnings& warnings, Limits limits, Explanation* explanation = nullptr,
                    std::atomic<bool>* interruption = nullptr)
      : warningsFound(warnings),
        heldTo(limits),
        explanation(explanation),
        interruption(interruption) {}

  Warnings& warnings() const { return warningsFound; }
  const Limits& limits() const { return heldTo; }
  std::atomic<bool>* interruptionFlag() const { return interruption; }

  // Evaluation reaches `node`, before any of its operands.
  void entering(const Expression& node);
  // The node entered last that has not given its relation gave `result`.
  void gave(const Relation& result);
  // What the node being evaluated tells of how it ran, for --explain.
  void note(std::string text);

 private:
  Warnings& warningsFound;
  Limits heldTo;
  Explanation* explanation;
  std::atomic<bool>* interruption;
};

}  // namespace raeval
