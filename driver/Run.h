#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "driver/Create.h"
#include "driver/Explain.h"
#include "driver/Expression.h"
#include "store/files/Database.h"
#include "store/files/Source.h"
#include "store/files/Writers.h"
#include "store/messages/Diagnostics.h"
#include "store/table/Catalog.h"
#include "store/table/Limits.h"

namespace raeval {

// What the user asked of a run besides its files.
struct Options {
  bool warnings = true;        // print warnings on standard error
  bool explain = false;        // print the expression tree on standard output
  std::size_t rowsShown = 5;   // rows of each node that the tree shows
  Format format = Format::Db;  // how the result is written
  // The query to evaluate in place of line 1, which may then be a relation's
  // header line (see Database::FirstLine).
  std::optional<std::string> query = std::nullopt;
  Limits limits = {};  // of every relation read or computed
  // What interrupts an evaluation of the shell's (see EvaluationContext).
  std::atomic<bool>* interruption = nullptr;
  // The operators a query may call; none: every one.
  std::optional<OperatorSet> operators = std::nullopt;
};

// Where a run's result text goes. It is opened only once the query has been
// evaluated, so that a run that fails creates and changes nothing; what is
// written counts only once it is committed.
class ResultTarget {
 public:
  virtual ~ResultTarget() = default;
  virtual void open() = 0;
  virtual void write(std::string_view text) = 0;
  virtual void commit() = 0;
  // Whether what is written is lost unless committed, so that it may be
  // written before the query has been evaluated.
  virtual bool discardsUncommitted() const = 0;
};

// A place in the query that an error or a warning points at, for a front
// end that marks it in the query's text.
struct Mark {
  bool error = false;  // else a warning
  std::string message;
  std::size_t offset = 0;
  std::size_t length = 0;  // 0: the place between two characters
};

// What a run shows a front end that draws it rather than printing it: the
// result relation, the tree of its evaluation as --explain records it
// (with each node's first `rowsPerNode` rows), and the places in the query
// that its error and warnings point at.
struct RunView {
  std::size_t rowsPerNode = 100;
  std::optional<Relation> result;
  std::vector<ExplainedNode> tree;
  std::vector<Mark> marks;
};

// How many rows of each node a run records: what --explain shows, else
// what `view` draws.
std::size_t rowsRecorded(const Options& options, const RunView* view);
// Sets `view`'s marks: where `error` (when there is one) and `warnings`
// point into `query`.
void markPlaces(RunView& view, std::string_view query, const Warnings& warnings,
                const Error* error);

// A fatal error of an evaluation, kept apart from the query it points into,
// so that it can be told again with more said of where the query came from.
struct Failure {
  enum class Kind {
    Query,       // the query is malformed, or names a relation that is not held
    Limit,       // a relation passed a row or column limit, or memory ran out
    Evaluation,  // any other error while evaluating, such as a column not found
  };
  Kind kind = Kind::Query;
  std::string message;
  std::size_t offset = 0;  // where in the query it points, when `pointed`
  std::size_t length = 0;
  bool pointed = false;

  // The error, pointing into `query`, the text evaluated; its message
  // begun with `prefix`.
  Error in(std::string_view query, std::string_view prefix = {}) const;
};

// The Failure that `error`, thrown by a run of `query`, is: of `kind`
// unless a limit stopped it (a LimitError).
Failure failureOf(const Error& error, std::string_view query, Failure::Kind kind);

// How a run ended, and what it has for standard error: the program's runs
// and the engine's evaluations end alike.
struct Report {
  std::optional<Failure> failure;  // none when the run succeeded
  std::string diagnostics;         // the fatal error, or the warnings
  int status = 0;                  // the exit status: 0, or 1 after a fatal error

  bool failed() const { return status != 0; }
};

// The parse of one query, which every run and evaluation goes through: the tree, every
// relation it names at hand, and the keywords it calls. The nodes point
// into `query` and `warnings`, which must outlive them.
struct ParsedQuery {
  std::unique_ptr<Expression> root;
  std::set<std::string> keywords;
};
// An Error when `parsed`, of `query`, calls an operator outside the set
// `options` allows.
void refuseOperatorsOutside(const Options& options, const ParsedQuery& parsed,
                            std::string_view query);
ParsedQuery parseQuery(Catalog& catalog, std::string_view query, Limits limits, std::string& output,
                       Warnings& warnings, const std::function<void()>& gather,
                       bool rewritten = true);

// One whole run: the query line of the database read from `source` parsed
// and evaluated, the result file's text written to `target` (none: no
// result is written), and standard output (the unknown-comparison lines,
// then the explanation) given to `output` as it comes, before the result
// is written; `view`, when given, is filled for a front end. The program,
// the in-memory run and the page all go through here.
Report runOn(Source& source, ResultTarget* target, const Options& options, const Sink& output,
             RunView* view = nullptr);

// A whole run on a database text in memory, touching no file; `result` is
// the result file's text, empty when the run failed, and `output` the
// standard output.
struct RunResult : Report {
  std::string output;
  std::string result;
};
RunResult run(std::string_view databaseText, const Options& options = {});
// The same, `view` filled for a front end that draws the run. The view's
// result reads the database text, which it keeps for as long as it lives.
RunResult runWithView(std::string databaseText, const Options& options, RunView& view);

}  // namespace raeval
