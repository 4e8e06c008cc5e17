/*
 * Cuts a database down to few rows on which two queries still give different results, then writes
 * those rows up as a database file and a report. Each candidate set of rows becomes an engine of
 * its own, both queries are evaluated on it, and the comparison of their results steers the
 * shrinking. The names, the row counts and the rows kept share one index, so entry i of each is
 * about the same relation.
 */
#include "driver/diff/Counterexample.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "driver/diff/Shrink.h"
#include "store/files/Writers.h"
#include "store/messages/Diagnostics.h"

namespace raeval {

namespace {

// Sets of rows that shrinking may test. Taking away halves, then quarters,
// finds the few rows of most differences in a few dozen tests; a difference
// that needs most rows of a large database would take tens of thousands.
constexpr std::size_t SHRINK_BUDGET = 5000;

// The relations the queries name, and engines that hold some of their rows.
class Subsets {
 public:
  Subsets(const Engine& engine, const std::vector<std::string>& names) : names(names) {
    for (const std::string& name : names) {
      relations.push_back(&engine.relations().at(name));
    }
  }

  std::vector<std::size_t> rowCounts() const {
    std::vector<std::size_t> counts;
    for (const Relation* relation : relations) {
      counts.push_back(relation->getN());
    }
    return counts;
  }

  // Cuts copies, so the source relations stay whole for the next candidate. A relation that keeps
  // no rows is still held, under its name.
  Engine holding(const RowsKept& kept) const {
    Engine engine;
    for (std::size_t i = 0; i < relations.size(); ++i) {
      Relation relation(*relations[i]);
      relation.keepRows(kept[i]);
      engine.hold(names[i], std::move(relation));
    }
    return engine;
  }

 private:
  const std::vector<std::string>& names;
  // Into the engine's relations, which outlive the search.
  std::vector<const Relation*> relations;
};

}  // namespace

// The order is `a`'s names, then those new in `b`: R, S and S, T give R, S, T. The counterexample
// lists its relations in this order.
std::vector<std::string> namedByEither(const Evaluation& a, const Evaluation& b) {
  std::vector<std::string> names = a.named;
  for (const std::string& name : b.named) {
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(name);
    }
  }
  return names;
}

Counterexample findCounterexample(const LabelledQuery& expected, const LabelledQuery& actual,
                                  const Engine& engine, const std::vector<std::string>& names,
                                  const Matching& matching, const Options& options, bool verbose,
                                  const std::function<void()>& evaluating) {
  Options quiet = options;
  quiet.warnings = false;
  const Subsets subsets(engine, names);
  const auto differ = [&](const RowsKept& kept) {
    const Engine some = subsets.holding(kept);
    evaluating();
    const Evaluation a = some.evaluate(expected.query, quiet);
    evaluating();
    const Evaluation b = some.evaluate(actual.query, quiet);
    // A set of rows on which either query fails counts as not differing, so shrinking does not
    // settle on one. The report below relies on this when it dereferences the results. The full
    // set is not tested here: the caller has already seen it differ.
    return a.result && b.result && !differenceOf(*a.result, *b.result, matching).none();
  };
  const std::vector<std::size_t> rowCounts = subsets.rowCounts();
  const Shrunk shrunk = shrink(rowCounts, differ, SHRINK_BUDGET);
  const Engine smallest = subsets.holding(shrunk.kept);

  Counterexample found;
  found.database = actual.query + "\n";
  std::size_t before = 0;
  std::size_t after = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    found.database += relationText(smallest.relations().at(names[i]), Format::Db) + "\n";
    before += rowCounts[i];
    after += shrunk.kept[i].size();
  }
  // Each test evaluates both queries, so 5000 tests are told as 10000 evaluations. The two made
  // for the report below are not counted.
  const std::string evaluations = counted(2 * shrunk.tests, "evaluation");
  if (verbose) {
    found.report += "shrinking: " + evaluations + ", from " + counted(before, "row") + " to " +
                    std::to_string(after) + "\n";
  }
  found.report += "counterexample:\n" + found.database;
  if (!shrunk.finished) {
    found.report +=
        "(shrinking stopped after " + evaluations + "; a smaller counterexample may exist)\n";
  }
  for (const LabelledQuery* query : {&expected, &actual}) {
    evaluating();
    const Evaluation evaluation = smallest.evaluate(query->query, quiet);
    found.report +=
        query->rowsShown
            ? query->label + " gives:\n" + relationText(*evaluation.result, Format::Db) + "\n"
            : query->label + " gives " + counted(evaluation.result->getN(), "row") + "\n\n";
  }
  return found;
}

}  // namespace raeval
