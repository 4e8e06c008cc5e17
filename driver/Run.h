#pragma once

#include <string>
#include <string_view>

#include "store/Database.h"
#include "store/Diagnostics.h"
#include "store/Source.h"

namespace raeval {

// Parses the query line of `database`, finds the relations it names and
// evaluates it. The result's fields are views into the database's blocks.
// Unknown-comparison lines are added to `output` and warnings to
// `warnings`; a fatal error is thrown.
Relation evaluate(Database& database, std::string& output, Warnings& warnings);

// What the user asked of a run besides its two files.
struct Options {
  bool warnings = true;  // print warnings on standard error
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
};

// What a run printed and how it ended.
struct Report {
  std::string output;       // standard output: the unknown-comparison lines
  std::string diagnostics;  // standard error: the fatal error, or the warnings
  int status = 0;           // the exit status: 0, or 1 after a fatal error

  bool failed() const { return status != 0; }
};

// One whole run: the query line of the database read from `source` parsed
// and evaluated, and the result file's text written to `target`. The
// program and the in-memory run both go through here.
Report runOn(Source& source, ResultTarget& target, const Options& options);

// A whole run on a database text in memory, touching no file; `result` is
// the result file's text, empty when the run failed.
struct RunResult : Report {
  std::string result;
};
RunResult run(std::string_view databaseText, const Options& options = {});

}  // namespace raeval
