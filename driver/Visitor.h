#pragma once

namespace raeval {

class Identity;
class Select;
class Project;
class Rename;
class Union;
class Minus;
class Product;
class Join;
class Intersect;
class Divide;
class HashJoin;

// Walks an expression tree: a node's accept calls the visit of its own
// class, and the visitor reaches the operands through the node's accessors.
class ExpressionVisitor {
 public:
  virtual ~ExpressionVisitor() = default;
  virtual void visit(const Identity& node) = 0;
  virtual void visit(const Select& node) = 0;
  virtual void visit(const Project& node) = 0;
  virtual void visit(const Rename& node) = 0;
  virtual void visit(const Union& node) = 0;
  virtual void visit(const Minus& node) = 0;
  virtual void visit(const Product& node) = 0;
  virtual void visit(const Join& node) = 0;
  virtual void visit(const Intersect& node) = 0;
  virtual void visit(const Divide& node) = 0;
  virtual void visit(const HashJoin& node) = 0;
};

class AND;
class OR;
class NOT;
class CondIdentity;

// Walks a condition tree the same way; a comparison is reached through the
// CondIdentity that holds it.
class ConditionVisitor {
 public:
  virtual ~ConditionVisitor() = default;
  virtual void visit(const AND& condition) = 0;
  virtual void visit(const OR& condition) = 0;
  virtual void visit(const NOT& condition) = 0;
  virtual void visit(const CondIdentity& condition) = 0;
};

}  // namespace raeval
