#pragma once

// raeval grade run in-process, as the grade tests run it.

#include <string>
#include <string_view>
#include <vector>

#include "Process.h"
#include "driver/grade/GradeCommand.h"

namespace raeval::testing {

// `raeval grade` with `arguments`: what it writes and its exit status.
inline Outcome gradeWith(const std::vector<std::string>& arguments) {
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  Outcome outcome;
  outcome.status = gradeCommand(
      views, [&](std::string_view text) { outcome.out.append(text); },
      [&](std::string_view text) { outcome.err.append(text); });
  return outcome;
}

}  // namespace raeval::testing
