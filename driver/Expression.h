#pragma once

#include <string_view>

#include "store/table/Relation.h"

namespace raeval {

// A node of the expression tree. Evaluating a node evaluates its operands
// and builds a new relation; nodes never change after they are built.
class Expression {
 public:
  virtual ~Expression() = default;

  // The relation the node gives. The chain of first operands below it is
  // evaluated in a loop, innermost first, rather than each level calling
  // the next: a deep query then costs a pointer a level instead of a stack
  // frame, of fresh pages at 11 to 15 us each. Only second operands (of
  // union, minus and product) nest calls, as deep as they nest in the query.
  Relation getRelation() const;

  // The operand evaluated before this node, which apply is given; none for
  // a relation name.
  virtual const Expression* firstOperand() const = 0;
  // Evaluation reaches the node, before any of its operands.
  virtual void enter() const {}
  // The node's relation, from its first operand's (an empty relation for a
  // node without one).
  virtual Relation apply(Relation&& operand) const = 0;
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
