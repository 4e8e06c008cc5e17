#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/Run.h"
#include "store/files/Source.h"
#include "store/table/Limits.h"

namespace raeval {

// What the program and its subcommands read alike from a command line.

// The count that `text` writes, digits alone, no more than eighteen of
// them, so that it fits in 64 bits.
std::optional<std::size_t> countIn(std::string_view text);

// Whether `option` is --row-limit or --column-limit.
bool isLimitOption(std::string_view option);

// Sets the limit that `option` (see isLimitOption) names to `value`, the
// argument after it (none at the end of the command line): a number from 1
// to the most raeval takes. The usage error to report when it is not.
std::optional<std::string> setLimit(std::string_view option, std::optional<std::string_view> value,
                                    Limits& limits);

// A subcommand's command line: options anywhere before "--", every other
// argument an operand, in order. The options every subcommand takes are
// read alike: --help, --no-warnings, --row-limit and --column-limit.
struct SubcommandLine {
  std::vector<std::string_view> operands;
  Options options;  // the warnings and the limits
  bool help = false;
};

// How a subcommand read one of its own options: whether it is one, and the
// usage error to report, if any.
struct OwnOption {
  bool known = true;
  std::optional<std::string> problem = std::nullopt;
};
// Reads option `option` of a subcommand's own; `value` takes the argument
// after it, none at the end of the command line.
using OwnOptionReader = std::function<OwnOption(
    std::string_view option, const std::function<std::optional<std::string_view>()>& value)>;

// Reads `arguments` into `line`, giving each option that is not one of all
// subcommands' to `own`: the usage error to report, if any.
std::optional<std::string> readSubcommandLine(const std::vector<std::string_view>& arguments,
                                              SubcommandLine& line, const OwnOptionReader& own);

// Runs a subcommand whose command line has been read: a usage error
// ("raeval: PROBLEM", then `usage`, on `err`; exit status 2), its --help
// (`usage` on `out`; 0), or `run`, whose status it gives. A fatal error
// that `run` throws is told on `err`, with the status `failed`.
int runSubcommand(std::string_view usage, const std::optional<std::string>& problem, bool help,
                  const Sink& out, const Sink& err, int failed, const std::function<int()>& run);

}  // namespace raeval
