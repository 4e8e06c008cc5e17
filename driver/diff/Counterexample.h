#pragma once

#include <functional>
#include <string>
#include <vector>

#include "driver/Engine.h"
#include "driver/Run.h"
#include "driver/diff/Compare.h"

namespace raeval {

// A query, and what reports call it: its file, or the question it answers.
struct LabelledQuery {
  std::string label;
  std::string query;
  // Whether a report shows the rows it gives, or only how many: a grader
  // may keep the model answer's rows from the students.
  bool rowsShown = true;
};

// The relation names either evaluation uses, each once: the relations a
// counterexample is made of.
std::vector<std::string> namedByEither(const Evaluation& a, const Evaluation& b);

// What the search for a counterexample found.
struct Counterexample {
  // A database file: `actual`'s query on its first line, then the relations
  // the two queries name, each with the rows kept, in their order.
  std::string database;
  // What to tell of it: "counterexample:", the database, and what each
  // query gives on it; with `verbose`, first how long shrinking took.
  std::string report;
};

// The smallest database found, out of the relations named `names` in
// `engine`, on which `expected` and `actual` still differ as `matching`
// compares them; they differ over all of them. Rows are taken away by
// halves, then one at a time, until taking away any one more makes the
// results agree, or a budget of evaluations runs out (the report says so).
// Evaluations are held to `options.limits`, and `evaluating` is called as
// each begins (a grader's worker starts its time then).
Counterexample findCounterexample(
    const LabelledQuery& expected, const LabelledQuery& actual, const Engine& engine,
    const std::vector<std::string>& names, const Matching& matching, const Options& options,
    bool verbose, const std::function<void()>& evaluating = [] {});

}  // namespace raeval
