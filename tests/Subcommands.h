#pragma once

// Subcommands run in-process, as the diff and grade tests run them.

#include <string>
#include <string_view>
#include <vector>

#include "Process.h"
#include "driver/grade/GradeCommand.h"

namespace raeval::testing {

// A subcommand run in-process with `arguments`, as diffCommand and
// gradeCommand take them: what it writes and its exit status.
template <class Subcommand>
Outcome inProcess(const Subcommand& subcommand, const std::vector<std::string>& arguments) {
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  Outcome outcome;
  outcome.status = subcommand(
      views, [&](std::string_view text) { outcome.out.append(text); },
      [&](std::string_view text) { outcome.err.append(text); });
  return outcome;
}

// `raeval grade` with `arguments`.
inline Outcome gradeWith(const std::vector<std::string>& arguments) {
  return inProcess(gradeCommand, arguments);
}

}  // namespace raeval::testing
