/*
 * Reads the command-line parts that subcommands share and takes a subcommand to its exit status.
 * readSubcommandLine fills a SubcommandLine and hands the options it does not know to the caller's
 * reader; a bad option comes back as a message, not an exception. That message and the help flag
 * then go to runSubcommand, which settles both before it calls the subcommand's own work.
 */
#include "driver/Arguments.h"

#include <new>

#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"

namespace raeval {

std::optional<std::size_t> countIn(std::string_view text) {
  // With only digits let through, stoull never meets the sign or leading blanks it would accept,
  // and 18 digits stay below 2^63, so it cannot throw out_of_range.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != text.npos) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(std::stoull(std::string(text)));
}

bool isLimitOption(std::string_view option) {
  return option == "--row-limit" || option == "--column-limit";
}

std::optional<std::string> setLimit(std::string_view option, std::optional<std::string_view> value,
                                    Limits& limits) {
  const bool rows = option == "--row-limit";
  const std::size_t most = rows ? MOST_ROWS : MOST_COLUMNS;
  // A missing value becomes an empty text, which countIn refuses, so `--row-limit` at the end of
  // the line gets the same message as `--row-limit x`.
  const std::optional<std::size_t> limit = countIn(value.value_or(""));
  if (!limit || *limit == 0 || *limit > most) {
    return std::string(option) + " takes a number from 1 to " + std::to_string(most) +
           (rows ? ": --row-limit 100000" : ": --column-limit 100");
  }
  (rows ? limits.rows : limits.columns) = *limit;
  return std::nullopt;
}

std::optional<std::string> readSubcommandLine(const std::vector<std::string_view>& arguments,
                                              SubcommandLine& line, const OwnOptionReader& own) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // Taking the value advances `i`, so the loop does not read it again: in `--row-limit 5 R` only
    // R becomes an operand.
    const auto value = [&]() -> std::optional<std::string_view> {
      return i + 1 < arguments.size() ? std::optional(arguments[++i]) : std::nullopt;
    };
    if (optionsEnded || !argument.starts_with('-')) {
      line.operands.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help") {
      line.help = true;
    } else if (argument == "--no-warnings") {
      line.options.warnings = false;
    } else if (isLimitOption(argument)) {
      if (std::optional<std::string> problem = setLimit(argument, value(), line.options.limits)) {
        return problem;
      }
    } else if (OwnOption read = own(argument, value); !read.known) {
      return "unknown option " + quote(argument);
    } else if (read.problem) {
      return read.problem;
    }
  }
  return std::nullopt;
}

int runSubcommand(std::string_view usage, const std::optional<std::string>& problem, bool help,
                  const Sink& out, const Sink& err, int failed, const std::function<int()>& run) {
  if (problem) {
    err("raeval: " + *problem + "\n" + std::string(usage));
    return 2;
  }
  if (help) {
    out(usage);
    return 0;
  }
  try {
    return run();
  } catch (const Error& error) {
    err(describe(error));
  } catch (const std::bad_alloc&) {
    err(describe(Error("out of memory")));
  } catch (const std::exception& error) {
    err(describe(Error(error.what())));
  }
  return failed;
}

}  // namespace raeval
