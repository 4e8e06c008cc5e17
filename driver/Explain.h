#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/Expression.h"
#include "store/messages/Diagnostics.h"

namespace raeval {

// A node of the tree as data, for a front end that draws it rather than
// printing it: what a line of --explain shows, and the node's first rows.
struct ExplainedNode {
  std::string label;                  // its expression, each operand elided as "…"
  std::optional<std::size_t> parent;  // none for the root
  std::size_t depth = 0;
  bool ended = false;   // the node gave its relation
  bool failed = false;  // the error stopped the run under this node
  std::string name;
  Columns columns;
  std::size_t rows = 0;
  std::vector<std::vector<std::string>> firstRows;  // their fields' texts
  std::optional<std::size_t> operandRows;           // of a select: the rows it chose from
  std::string note;                                 // how it ran, when it tells
  std::vector<std::string> warnings;                // about its place in the query
  std::optional<std::string> error;                 // under the node that failed
};

// What --explain shows: every node of the expression tree with the relation
// it gave, recorded from the one evaluation of the run (the evaluation's
// context tells it of each node, nothing is evaluated again), so the tree
// shows exactly what the result was made of.
class Explanation {
 public:
  // Shows at most `rowsShown` rows of each node.
  explicit Explanation(std::size_t rowsShown) : rowsShown(rowsShown) {}

  // A node's evaluation starts, under the node whose evaluation is going on
  // (see EvaluationContext): `text` is the node's expression in the query
  // line, and a select also shows how many of its operand's rows it kept.
  // The node entered last that has not ended then gives `result`.
  void begin(std::string_view text, bool isSelect);
  void end(const Relation& result);
  // What the node being evaluated tells of how it ran.
  void note(std::string text);

  // The tree, root first and indented by depth: each node's expression,
  // columns and row count, its first rows as a table, and the warnings
  // about its place in the query; the final result last.
  std::string render(const Warnings& warnings) const;
  // After a fatal error while evaluating: the nodes evaluated before it,
  // and the nodes still being evaluated with `message`, the error, under
  // the one that failed. Empty when no node was being evaluated.
  std::string renderFailure(const Warnings& warnings, std::string_view message) const;
  // The tree as data, root first, in the order of `render`; with a
  // `failure`, as `renderFailure` shows it.
  std::vector<ExplainedNode> nodes(const Warnings& warnings,
                                   std::optional<std::string_view> failure) const;

 private:
  struct Step {
    std::string_view text;
    bool isSelect;
    std::size_t parent;
    std::size_t depth;
    std::string name;
    Columns columns;
    std::size_t rows = 0;
    std::vector<std::vector<std::string>> firstRows;
    bool ended = false;  // the node gave its relation
    std::string note;    // how it ran, when it tells
  };
  static constexpr std::size_t NO_STEP = static_cast<std::size_t>(-1);

  std::string table(const Step& step, std::size_t indent) const;
  // A node's expression with its operands, each a node shown under it,
  // elided as "…": its own arguments (a condition, a column list, the new
  // names) stay whole however deep its operands go.
  std::string labelOf(std::size_t index) const;
  // The tree; with a `failure`, the error message under the node that failed.
  std::string tree(const Warnings& warnings, std::optional<std::string_view> failure) const;
  // What a node's line shows after its label: name, columns and rows.
  std::string summaryOf(std::size_t index) const;
  // How many rows a select chose from: its operand's, the first node
  // evaluated under it.
  std::optional<std::size_t> operandRowsOf(std::size_t index) const;
  // The warnings of each node, the deepest whose expression holds a
  // warning's place; the last list holds those placed in no node.
  std::vector<std::vector<const Warning*>> placed(const Warnings& warnings) const;

  std::size_t rowsShown;
  std::vector<Step> steps;  // in the order evaluation entered them: root first
  std::size_t current = NO_STEP;
};

}  // namespace raeval
