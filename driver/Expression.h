#pragma once

#include "store/Relation.h"

namespace raeval {

// A node of the expression tree. Evaluating a node evaluates its operands
// and builds a new relation; nodes never change after they are built.
class Expression {
 public:
  virtual ~Expression() = default;
  virtual Relation getRelation() const = 0;
};

}  // namespace raeval
