#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/Run.h"
#include "store/files/Source.h"
#include "store/table/Limits.h"

namespace raeval {

// The command lines of the program and of every subcommand, read one way,
// as GNU programs read theirs: options anywhere before "--", each option
// that takes a value as "--name VALUE" or "--name=VALUE", "-" an operand
// (standard input), every argument after "--" an operand.

// An option a command takes.
struct OptionSpec {
  enum class Takes {
    Nothing,  // a switch, given or not
    Value,    // one value: given twice, it is a usage error
    Values,   // a value each time it is given, in order
  };
  std::string_view name;  // "--query"
  Takes takes = Takes::Nothing;
  std::string_view shortName = {};  // "-q", or none
  // What its value is, with an example, as in "the query: --query
  // 'project(R, a)'": the usage error of a value missing or malformed.
  std::string wants = {};
};

// The options every subcommand takes and reads alike: --help,
// --no-warnings, --row-limit and --column-limit.
const std::vector<OptionSpec>& commonOptions();

// A command line read against its command's options.
class CommandLine {
 public:
  // One value of an option, and the index of the argument holding it.
  struct Given {
    std::string_view value;
    std::size_t argument;
  };

  // Reads `arguments` against `options` (every spec in each span): the
  // usage error to report, if any (an unknown option, a value missing or
  // given to a switch, a one-value option given twice).
  std::optional<std::string> read(
      const std::vector<std::string_view>& arguments,
      std::initializer_list<std::reference_wrapper<const std::vector<OptionSpec>>> options);

  // The arguments that are no option nor an option's value, in order.
  const std::vector<std::string_view>& operands() const { return operandList; }
  // Whether the option `name` (its long name) was given.
  bool has(std::string_view name) const { return given.contains(name); }
  // The value of a one-value option, none when not given.
  std::optional<Given> value(std::string_view name) const;
  // Every value of an option, in the order given.
  std::vector<std::string_view> values(std::string_view name) const;
  // The usage error of option `name`'s value missing or malformed: "NAME
  // takes WANTS".
  std::string misread(std::string_view name) const;

 private:
  std::optional<std::string> readOption(const std::vector<std::string_view>& arguments,
                                        std::size_t& at);
  const OptionSpec* find(std::string_view written) const;

  std::vector<const OptionSpec*> specs;
  std::vector<std::string_view> operandList;
  std::map<std::string_view, std::vector<Given>, std::less<>> given;
};

// The count that `text` writes, digits alone, no more than eighteen of
// them, so that it fits in 64 bits.
std::optional<std::size_t> countIn(std::string_view text);

// Reads the common options (see COMMON_OPTIONS) of `line` into `options`:
// the usage error to report, if any.
std::optional<std::string> readCommonOptions(const CommandLine& line, Options& options);

// --operators LIST, the operators of a course, which the program, diff and
// the shell take (grade reads them as a rule of each question).
const std::vector<OptionSpec>& operatorsOption();
// Reads --operators of `line`, if given, into `options`: the usage error
// to report, if any.
std::optional<std::string> readOperatorsOption(const CommandLine& line, Options& options);

// Runs a subcommand whose command line has been read: a usage error
// ("raeval: PROBLEM", then `usage`, on `err`; exit status 2), its --help
// (`usage` on `out`; 0), or `run`, whose status it gives. A fatal error
// that `run` throws is told on `err`, with the status `failed`.
int runSubcommand(std::string_view usage, const std::optional<std::string>& problem, bool help,
                  const Sink& out, const Sink& err, int failed, const std::function<int()>& run);

}  // namespace raeval
