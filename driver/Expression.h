#pragma once

#include <memory>
#include <string_view>

#include "store/table/Relation.h"

namespace raeval {

class EvaluationContext;
class ExpressionVisitor;

// What a node of the expression tree is.
enum class ExpressionKind {
  Relation,
  Select,
  Project,
  Rename,
  Union,
  Minus,
  Product,
  Join,
  Intersect,
  Divide,
  HashJoin,
};

// A node of the expression tree. Evaluating a node evaluates its operands
// and builds a new relation. A node is read through its accessors and a
// visitor, and evaluated under an EvaluationContext, which keeps what one
// evaluation records.
class Expression {
 public:
  virtual ~Expression() = default;

  virtual ExpressionKind kind() const = 0;
  // The node's text in the query: its call, from the operator's name to its
  // ")", or a relation's name; errors and --explain point at it.
  std::string_view getText() const { return text; }
  virtual void accept(ExpressionVisitor& visitor) const = 0;

  // The relation the node gives. The chain of first operands below it is
  // evaluated in a loop, innermost first, rather than each level calling
  // the next: a deep query then costs a pointer a level instead of a stack
  // frame, of fresh pages at 11 to 15 us each. Only second operands (of
  // union, minus and product) nest calls, as deep as they nest in the query.
  Relation getRelation(EvaluationContext& context) const;
  // The same, under the default limits, its warnings dropped.
  Relation getRelation() const;

  // The operand evaluated before this node, which apply is given; none for
  // a relation name.
  virtual const Expression* firstOperand() const = 0;
  // The node's relation, from its first operand's (an empty relation for a
  // node without one).
  virtual Relation apply(Relation&& operand, EvaluationContext& context) const = 0;

  // The operands the node owns, for the rewrite stage, which replaces
  // subtrees by equivalent ones before anything is evaluated: the first
  // operand's, and the second's of union, minus and product.
  virtual std::unique_ptr<Expression>* firstOperandSlot() = 0;
  virtual std::unique_ptr<Expression>* secondOperandSlot() { return nullptr; }

 protected:
  explicit Expression(std::string_view text) : text(text) {}

 private:
  std::string_view text;  // a view into the query line
};

// The argument text of an operator's call, divided where its first operand
// ends. The operand becomes a node before the operator's own node is made,
// so that a query nested through first operands (select(project(rename(...))),
// the usual way of nesting) is built from the innermost level out instead of
// one stack frame a level.
struct Arguments {
  std::string_view text;       // all of them, as written: errors of the result point at it
  std::string_view operand;    // the first operand, trimmed
  std::string_view rest;       // what follows it, which the operator reads itself
  std::string_view call = {};  // the whole call, from the operator's name to its ")"
};

}  // namespace raeval
