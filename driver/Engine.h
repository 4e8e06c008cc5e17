#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "driver/Run.h"
#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"
#include "store/table/Limits.h"
#include "store/table/Relation.h"

namespace raeval {

// What parsing a query alone tells: the failure of a malformed query, or
// one that names a relation not held; else the keywords it calls.
struct QueryCheck {
  std::optional<Failure> failure;
  std::set<std::string> keywords;
  std::string output;     // the unknown-comparison lines
  std::string canonical;  // the query in its canonical form (see printQuery)
};

// What evaluating one query gave: the result relation, or none after a
// fatal error; and standard output and standard error as the program
// prints them.
struct Evaluation : Report {
  std::optional<Relation> result;  // none after a failure
  std::string output;              // the unknown-comparison lines, then any explanation
  std::string warnings;            // as the diagnostics end with them
  // Each warning, in the order of `warnings`.
  struct Told {
    WarningKind kind;
    std::string message;
    std::string text;  // as `warnings` tells it, the query and a caret under its place
  };
  std::vector<Told> told;
  std::vector<std::string> named;  // the relation names the query uses, each once
};

// Relations held in memory, and queries evaluated over them, as often as
// asked and in-process: loading reads a database once, and each query
// parses its own text and reads only the relations held. The relations are
// shared with every result that reads them, so a result outlives the
// engine.
class Engine {
 public:
  // Holds the relations of a database text: every block (a header line
  // after line 1 or after an empty line) is read as the program reads it.
  // Line 1 is a query, and is passed over, unless it has the form of a
  // header line: then it begins a relation. A relation already held under
  // a name is replaced. The names of the relations read, in their order. An
  // Error when a block passes `limits` or its header line is malformed;
  // warnings about the data lines go to `warnings`.
  std::vector<std::string> loadText(std::string text, Warnings& warnings, Limits limits = {});

  // Holds `relation` as `name`, replacing any relation of that name.
  void hold(std::string name, Relation relation);

  // The relations held, by name.
  const std::map<std::string, Relation, std::less<>>& relations() const { return held; }

  // Parses `query` against the relations held, evaluating nothing.
  QueryCheck check(std::string_view query, Limits limits = {}) const;
  // Parses `query` against the relations held and gives its tree, before
  // any rewrite, to `use`, for as long as the call: a reader of the tree
  // (a translation) that evaluates nothing. An Error when the query is
  // malformed or names a relation not held.
  void readTree(std::string_view query, const std::function<void(const Expression& root)>& use,
                Limits limits = {}) const;

  // Evaluates `query` over the relations held, its nodes held to
  // `options.limits`. Errors and warnings point into `query`, as the
  // program's point into the query line. `view`, when given, is filled for
  // a front end.
  Evaluation evaluate(std::string_view query, const Options& options = {},
                      RunView* view = nullptr) const;

 private:
  std::vector<std::string> loadFrom(Source& source, Warnings& warnings, Limits limits);

  std::map<std::string, Relation, std::less<>> held;
};

}  // namespace raeval
