/*
 * Sorts a command's arguments into operands and option values, then turns those values into
 * settings and runs the command. CommandLine::read must succeed before the other calls: it fills
 * the table of given options that value, values and the two option readers look in. Problems
 * travel as optional text, where none means success, and runSubcommand turns one into the usage
 * error. The table holds views and pointers, so the argument texts and the option lists must
 * outlive the CommandLine.
 */
#include "driver/Arguments.h"

#include <filesystem>
#include <new>
#include <variant>

#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"

namespace raeval {

const std::vector<OptionSpec>& commonOptions() {
  using enum OptionSpec::Takes;
  // Static because CommandLine keeps the address of each spec and uses its name as a map key.
  static const std::vector<OptionSpec> options{
      {"--help"},
      {"--no-warnings"},
      {"--row-limit",
       Value,
       {},
       "a number from 1 to " + std::to_string(MOST_ROWS) + ": --row-limit 100000"},
      {"--column-limit",
       Value,
       {},
       "a number from 1 to " + std::to_string(MOST_COLUMNS) + ": --column-limit 100"},
  };
  return options;
}

std::optional<std::string> CommandLine::read(
    const std::vector<std::string_view>& arguments,
    std::initializer_list<std::reference_wrapper<const std::vector<OptionSpec>>> options) {
  for (const std::vector<OptionSpec>& group : options) {
    for (const OptionSpec& spec : group) {
      // The groups come as references, so these addresses are those of the caller's own lists and
      // not of copies that end with the call.
      specs.push_back(&spec);
    }
  }
  bool optionsEnded = false;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string_view argument = arguments[at];
    // An empty argument is an operand too, and so is a second "--", since the first has already
    // ended the options.
    if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
      operandList.push_back(argument);
    } else if (argument == "--") {
      // An option that takes its value from the next argument moves `at` onto it, so the loop goes
      // on after the value.
      optionsEnded = true;
    } else if (std::optional<std::string> problem = readOption(arguments, at)) {
      return problem;
    }
  }
  return std::nullopt;
}

const OptionSpec* CommandLine::find(std::string_view written) const {
  for (const OptionSpec* spec : specs) {
    if (written == spec->name || (!spec->shortName.empty() && written == spec->shortName)) {
      return spec;
    }
  }
  return nullptr;
}

std::optional<std::string> CommandLine::readOption(const std::vector<std::string_view>& arguments,
                                                   std::size_t& at) {
  using enum OptionSpec::Takes;
  const std::string_view argument = arguments[at];
  std::string_view written = argument;
  std::optional<std::string_view> attached;  // --name=VALUE, or -qVALUE
  if (argument.starts_with("--")) {
    // Only the first "=" divides, so a value may hold others: --name=a=b gives the value "a=b".
    // With nothing after the "=", the value is given but empty.
    if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
      written = argument.substr(0, equals);
      attached = argument.substr(equals + 1);
    }
  } else if (argument.size() > 2) {
    // Divided only when the first two characters name an option that takes a value; otherwise the
    // argument is looked up whole.
    if (const OptionSpec* spec = find(argument.substr(0, 2)); spec && spec->takes != Nothing) {
      written = argument.substr(0, 2);
      attached = argument.substr(2);
    }
  }
  const OptionSpec* spec = find(written);
  if (spec == nullptr) {
    // A file whose name begins with "-" reads as an option.
    const bool isFile = std::filesystem::exists(std::string(argument));
    return "unknown option " + quote(argument) +
           (isFile ? "; a file whose name begins with \"-\" is given after --, which ends the "
                     "options: -- " +
                         std::string(argument)
                   : "");
  }
  // Filed under the long name whichever spelling was typed, so lookups need only that one.
  std::vector<Given>& values = given[spec->name];
  if (spec->takes == Nothing) {
    if (attached) {
      return std::string(spec->name) + " takes no value: write " + std::string(spec->name) +
             " alone";
    }
    // A switch has no value, but the entry records its place; giving it again is accepted.
    values.push_back({{}, at});
    return std::nullopt;
  }
  // Only the end of the line counts as a missing value: the next argument is taken even when it
  // begins with "-".
  if (!attached && at + 1 == arguments.size()) {
    return misread(spec->name);
  }
  if (spec->takes == Value && !values.empty()) {
    return std::string(spec->name) + " is given twice, and it takes one value: give it once";
  }
  values.push_back(attached ? Given{*attached, at} : Given{arguments[at + 1], at + 1});
  at += attached ? 0 : 1;
  return std::nullopt;
}

std::optional<CommandLine::Given> CommandLine::value(std::string_view name) const {
  const auto found = given.find(name);
  // After a successful read every entry holds at least one value, so front is valid.
  return found == given.end() ? std::nullopt : std::optional(found->second.front());
}

std::vector<std::string_view> CommandLine::values(std::string_view name) const {
  std::vector<std::string_view> all;
  if (const auto found = given.find(name); found != given.end()) {
    for (const Given& one : found->second) {
      all.push_back(one.value);
    }
  }
  return all;
}

std::string CommandLine::misread(std::string_view name) const {
  for (const OptionSpec* spec : specs) {
    if (spec->name == name) {
      return std::string(name) + " takes " + spec->wants;
    }
  }
  return std::string(name) + " takes a value";
}

std::optional<std::size_t> countIn(std::string_view text) {
  // The digit test also refuses signs and blanks, which stoull would accept; the length limit
  // keeps it from overflowing. "007" gives 7, "+7" none.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != text.npos) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(std::stoull(std::string(text)));
}

std::optional<std::string> readCommonOptions(const CommandLine& line, Options& options) {
  options.warnings = !line.has("--no-warnings");
  // Rows are read before columns, so when both are malformed the row limit is the one reported.
  for (const auto& [name, most, limit] :
       {std::tuple{"--row-limit", MOST_ROWS, &options.limits.rows},
        std::tuple{"--column-limit", MOST_COLUMNS, &options.limits.columns}}) {
    if (const std::optional<CommandLine::Given> given = line.value(name)) {
      const std::optional<std::size_t> count = countIn(given->value);
      if (!count || *count == 0 || *count > most) {
        return line.misread(name);
      }
      *limit = *count;
    }
  }
  return std::nullopt;
}

const std::vector<OptionSpec>& operatorsOption() {
  static const std::vector<OptionSpec> option{
      {"--operators",
       OptionSpec::Takes::Value,
       {},
       "core, all, or operators separated by commas: --operators core,join"}};
  return option;
}

std::optional<std::string> readOperatorsOption(const CommandLine& line, Options& options) {
  const std::optional<CommandLine::Given> given = line.value("--operators");
  if (!given) {
    return std::nullopt;
  }
  std::variant<OperatorSet, std::string> set = operatorSetNamed(given->value);
  // The variant holds either the set or the problem's text; options.operators changes only for a
  // set.
  if (std::string* problem = std::get_if<std::string>(&set)) {
    return *problem;
  }
  options.operators = std::get<OperatorSet>(std::move(set));
  return std::nullopt;
}

int runSubcommand(std::string_view usage, const std::optional<std::string>& problem, bool help,
                  const Sink& out, const Sink& err, int failed, const std::function<int()>& run) {
  // Tested before help, so a malformed command line ends with 2 even when it also holds --help.
  if (problem) {
    err("raeval: " + *problem + "\n" + std::string(usage));
    return 2;
  }
  if (help) {
    out(usage);
    return 0;
  }
  // bad_alloc is a std::exception, so its handler must stand before the general one to give its
  // own message.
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
