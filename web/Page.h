#pragma once

// The engine as the page calls it, through embind (web/Bindings.cpp). Texts
// go in and out as bytes (Uint8Array), since a database may hold NUL bytes
// and bytes that are not UTF-8; what the page only shows goes out as one
// JSON text, where such bytes are U+FFFD.
//
// JSON shapes (every offset and length counts bytes of the UTF-8 text the
// page sent):
//   relation: {"name", "columns": [{"name", "type": "int" | "char(N)"}],
//              "rows": count, "data": [[field, ...], ...] (the first rows)}
//   node:     {"label", "parent" (-1 for the root), "depth", "ended",
//              "failed", "name", "columns", "rows", "data", "kept"
//              (a select's {"kept", "of"}, else null), "warnings": [text],
//              "error" (text or null)}
//   mark:     {"severity": "error" | "warning", "start", "length", "message"}
//   step:     {"start", "length", "text", "kind": "query" | "assign" |
//              "command", "name", "ok", "stdout", "stderr",
//              "result": relation or null, "tree": [node], "marks": [mark]}

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/Run.h"
#include "driver/shell/Session.h"
#include "store/table/Relation.h"

namespace raeval::web {

// What one run of the page's statements kept, for the downloads asked of
// it afterwards.
class Page {
 public:
  // Runs `statements` over the database text `database`. One query alone is
  // run as the program runs `database` with that query on its line 1 (the
  // line's byte order mark and line end kept): the same result file,
  // standard output, errors and warnings. Anything else (a
  // named step NAME = QUERY, a command, several statements) is run as raeval
  // shell runs it, over the relations of `database`, statement by statement;
  // `label` names the database in messages, as a path would.
  // {"mode": "file" | "statements", "status", "stdout", "stderr",
  //  "steps": [step]}
  std::string run(const std::string& database, const std::string& statements,
                  const std::string& label);

  // After run: the result file of a "file" run (empty after a failure), and
  // the result of step `step` in the format named `format` (db writes the
  // relation alone as a block); empty when the step has none.
  const std::string& resultFile() const { return kept.resultFile; }
  // After a "file" run: the database file the program ran, the query on its
  // line 1.
  const std::string& ranFile() const { return kept.ranFile; }
  std::string resultText(std::size_t step, const std::string& format) const;

  // Compares `answer` with `model`, two queries, each read as a statement
  // is (its lines joined), over the relations of `database`, as raeval diff
  // does, with the smallest counterexample found.
  // {"state": "same" | "differ" | "error", "text" (what raeval diff
  //  prints), "expected": relation or null, "actual": relation or null,
  //  "columnsDiffer", "missing": [[field]] (the first 1000), "missingCount",
  //  "extra": [[field]], "extraCount", "counterexample":
  //  null or {"database" (text), "expected": relation, "actual": relation},
  //  "modelMarks": [mark], "answerMarks": [mark]}; an "error" before both
  //  queries were evaluated (no one query, no database) holds "state" and
  //  "text" alone.
  std::string compare(const std::string& database, const std::string& model,
                      const std::string& answer, const std::string& label);
  // `statements`, one query, as the SQL script that raeval sql writes over
  // the relations of `database`: {"state": "ok" | "error", "text": the
  // script, or what is wrong}.
  std::string sql(const std::string& database, const std::string& statements,
                  const std::string& label);

  // After compare: the counterexample as a database file, empty when none.
  const std::string& counterexampleFile() const { return kept.counterexample; }

  // The row and column limits of the runs and comparisons that follow, as
  // --row-limit and --column-limit set them: "" when they are taken, else
  // what the limits may be.
  std::string setLimits(double rows, double columns);
  // The operators the runs and comparisons that follow may call, as
  // --operators reads LIST: "" when set, else what is wrong with it.
  std::string setOperators(const std::string& list);

  // Line 1 of `database` as a query, byte order mark and line end aside:
  // what the statements editor starts with. Empty when line 1 is a
  // relation's header line, as in a database of relations alone.
  static std::string queryLine(const std::string& database);

  // What a word being typed may complete to:
  // {"operators": [...], "connectives": [...], "comparisons": [...],
  //  "relations": [{"name", "columns": [name]}]}
  static std::string words(const std::string& database);

  // What a step printed, and what it showed.
  struct Step {
    std::string out;
    std::string err;
    bool ok = false;
    RunView view;
  };

 private:
  // What running the statements printed, step by step.
  struct Ran {
    std::vector<Step> steps;
    std::string out;
    std::string err;
    int status = 0;
  };
  Ran runAsFile(const StatementReader::Statement& query, const std::string& database);
  std::string compareQueries(const std::string& database, const std::string& model,
                             const std::string& answer, const std::string& label);
  Ran runStatements(const std::vector<StatementReader::Statement>& statements,
                    const std::string& database, const std::string& label);

  struct Kept {
    std::string ranFile;
    std::string resultFile;
    std::vector<std::optional<Relation>> results;  // of each step
    std::string counterexample;
  };
  Kept kept;
  Options options;  // the limits
};

// The program on a database text, as `raeval [OPTIONS] DATABASE RESULT`
// runs it, for the tests that hold the page to the program byte for byte.
struct FileRun {
  int status = 0;
  std::string out;     // standard output
  std::string err;     // standard error
  std::string result;  // the result file, empty when none is written
};
FileRun runFile(const std::string& database, const Options& options);

}  // namespace raeval::web
