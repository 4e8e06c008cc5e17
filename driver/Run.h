#pragma once

#include <string>
#include <string_view>

#include "store/Error.h"

namespace raeval {

// What one run gives: the result file's text, the standard output, and the
// standard error text of a fatal error (empty when the run completed, and
// then `result` is the whole result file).
struct RunResult {
  std::string result;
  std::string output;
  std::string error;

  bool failed() const { return !error.empty(); }
};

// Evaluates the query on the first line of a database text, without
// touching any file.
RunResult run(std::string_view databaseText);

// The standard error text of a fatal error: "raeval: error: MESSAGE" and,
// when the error has a place in the query line, the line cut to about 80
// characters around it and a line of ^ under it.
std::string describe(const Error& error, std::string_view queryLine = {});

}  // namespace raeval
