/*
 * Turns an expression or condition tree back into query text. Each visit writes its result into
 * the printer's text member, since visits return nothing, and printQuery and printCondition wrap a
 * fresh printer around one accept call. Operands are printed through those two functions, so a
 * nested node never overwrites the text of the node around it.
 */
#include "driver/Printer.h"

#include <string_view>
#include <vector>

#include "driver/Identity.h"
#include "operators/Divide.h"
#include "operators/HashJoin.h"
#include "operators/Intersect.h"
#include "operators/Join.h"
#include "operators/Product.h"
#include "operators/Project.h"
#include "operators/Rename.h"
#include "operators/Select.h"
#include "operators/UnionMinus.h"
#include "store/table/Text.h"

namespace raeval {

namespace {

// "NAME(first, second, ...)".
std::string call(std::string_view name, const std::vector<std::string>& arguments) {
  std::string text(name);
  text += '(';
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    text += (i == 0 ? "" : ", ") + arguments[i];
  }
  return text + ')';
}

std::string joined(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text.append(i == 0 ? "" : ", ").append(names[i]);
  }
  return text;
}

class ConditionPrinter : public ConditionVisitor {
 public:
  std::string text;

  void visit(const AND& condition) override { connective("AND", condition); }
  void visit(const OR& condition) override { connective("OR", condition); }
  void visit(const NOT& condition) override {
    text = call("NOT", {printCondition(condition.operand())});
  }
  void visit(const CondIdentity& condition) override {
    // A condition without a comparison is printed as it was written, blanks at the ends aside; one
    // with a comparison is rebuilt from its keyword and two terms.
    const Comparison* comparison = condition.comparison();
    text = comparison == nullptr
               ? std::string(trim(condition.getText()))
               : call(comparison->keyword(), {std::string(comparison->leftTerm().getText()),
                                              std::string(comparison->rightTerm().getText())});
  }

 private:
  template <class Connective>
  void connective(std::string_view keyword, const Connective& condition) {
    text = call(keyword, {printCondition(condition.first()), printCondition(condition.second())});
  }
};

// rename(OPERAND, S(c1, ..., ck)) of `node`'s names.
std::string renamed(std::string operand, const Rename& node) {
  // For the operand R, the name S and the columns a and b this gives rename(R, S(a, b)).
  return call("rename",
              {std::move(operand), call(node.relationName(), {joined(node.newColumnNames())})});
}

class ExpressionPrinter : public ExpressionVisitor {
 public:
  std::string text;

  void visit(const Identity& node) override { text = node.relationName(); }
  void visit(const Select& node) override {
    text = call("select", {printQuery(node.operand()), printCondition(node.condition())});
  }
  void visit(const Project& node) override {
    text = call("project", {printQuery(node.operand()), joined(node.namesProjected())});
  }
  void visit(const Rename& node) override { text = renamed(printQuery(node.operand()), node); }
  void visit(const Union& node) override { binary("union", node); }
  void visit(const Minus& node) override { binary("minus", node); }
  void visit(const Product& node) override { binary("product", node); }
  void visit(const Intersect& node) override { binary("intersect", node); }
  void visit(const Divide& node) override { binary("divide", node); }
  void visit(const Join& node) override {
    std::vector<std::string> arguments{printQuery(node.left()), printQuery(node.right())};
    // The condition of a join is optional; without one the call is printed with two arguments.
    if (node.condition() != nullptr) {
      arguments.push_back(printCondition(*node.condition()));
    }
    text = call("join", arguments);
  }
  // A join is the select over a product that it runs in place of.
  void visit(const HashJoin& node) override {
    std::string operand = call("product", {printQuery(node.left()), printQuery(node.right())});
    const auto& renames = node.renamesOfProduct();
    // Wrapping starts with the last rename, so the first in the list ends up outermost. With
    // renames r1 and r2 the text is select(r1(r2(product(L, R))), C), writing each rename as a
    // call around its operand.
    for (auto rename = renames.rbegin(); rename != renames.rend(); ++rename) {
      operand = renamed(std::move(operand), **rename);
    }
    text = call("select", {std::move(operand), printCondition(node.condition())});
  }

 private:
  template <class Binary>
  void binary(std::string_view keyword, const Binary& node) {
    text = call(keyword, {printQuery(node.left()), printQuery(node.right())});
  }
};

}  // namespace

// Recurses at every level, through first operands too, unlike getRelation, so stack use grows with
// the full depth of the tree.
std::string printQuery(const Expression& root) {
  ExpressionPrinter printer;
  root.accept(printer);
  // The text is a member of a local object, which a return would copy without the move.
  return std::move(printer.text);
}

std::string printCondition(const Condition& condition) {
  ConditionPrinter printer;
  condition.accept(printer);
  return std::move(printer.text);
}

}  // namespace raeval
