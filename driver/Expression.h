#pragma once

#include <string_view>

#include "store/Relation.h"

namespace raeval {

// A node of the expression tree. Evaluating a node evaluates its operands
// and builds a new relation; nodes never change after they are built.
class Expression {
 public:
  virtual ~Expression() = default;
  virtual Relation getRelation() const = 0;
};

// The argument text of an operator's call, divided where its first operand
// ends. The operand becomes a node before the operator's own node is made,
// so that a query nested through first operands (select(project(rename(...))),
// the usual way of nesting) is built from the innermost level out instead of
// one stack frame a level.
struct Arguments {
  std::string_view text;     // all of them, as written: errors of the result point at it
  std::string_view operand;  // the first operand, trimmed
  std::string_view rest;     // what follows it, which the operator reads itself
};

}  // namespace raeval
