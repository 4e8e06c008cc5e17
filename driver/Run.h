#pragma once

#include <string>
#include <string_view>

#include "store/Database.h"
#include "store/Error.h"

namespace raeval {

// Parses the query line of `database`, finds the relations it names and
// evaluates it. The result's fields are views into the database's blocks.
// Unknown-comparison lines are added to `output`; a fatal error is thrown.
Relation evaluate(Database& database, std::string& output);

// What one run gives: the result file's text, the standard output, and the
// standard error text of a fatal error (empty when the run completed, and
// then `result` is the whole result file).
struct RunResult {
  std::string result;
  std::string output;
  std::string error;

  bool failed() const { return !error.empty(); }
};

// A whole run on a database text in memory, touching no file.
RunResult run(std::string_view databaseText);

// The standard error text of a fatal error: "raeval: error: MESSAGE" and,
// when the error has a place in the query line, the line cut to about 80
// characters around it and a line of ^ under it.
std::string describe(const Error& error, std::string_view queryLine = {});

}  // namespace raeval
