/*
 * Turns the command line of raeval into one run and its exit status. A first argument that names a
 * subcommand hands the rest of the arguments to that subcommand; otherwise they are parsed into a
 * request, or into a status when the command line ends there. A request then becomes a source, an
 * optional target and a call of runOn, which does the evaluation and gives back the diagnostics
 * and the status. Parsing settles usage errors before a database or result file is opened, and
 * failures thrown during the run are turned into a message and a failing status at the end.
 */
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/Arguments.h"
#include "driver/QueryLine.h"
#include "driver/Run.h"
#include "driver/diff/DiffCommand.h"
#include "driver/grade/GradeCommand.h"
#include "driver/shell/ShellCommand.h"
#include "driver/sql/SqlCommand.h"
#include "store/files/Files.h"
#include "store/messages/Diagnostics.h"
#include "store/table/Text.h"

namespace {

// The exit status of a command line that raeval cannot read.
constexpr int EXIT_USAGE = 2;

// Printed to standard output for --help and to standard error for a usage error. The defaults and
// format names below are plain text, not taken from the options: a change to either must be made
// here too, whereas the message for a misread --format builds its list with formatNames().
constexpr std::string_view USAGE =
    "usage: raeval [OPTIONS] DATABASE RESULT\n"
    "       raeval --explain [OPTIONS] DATABASE [RESULT]\n"
    "       raeval diff [OPTIONS] EXPECTED ACTUAL   (raeval diff --help)\n"
    "       raeval grade [OPTIONS] --key KEYDIR --db DATABASE... SUBMISSION...\n"
    "       raeval shell [OPTIONS] [DATABASE...]\n"
    "       raeval sql [OPTIONS] DATABASE [RESULT]\n"
    "\n"
    "Evaluates the relational-algebra query on the first line of DATABASE and\n"
    "writes RESULT: a copy of DATABASE followed by the result relation.\n"
    "RESULT - writes it to standard output; DATABASE - reads standard input.\n"
    "A first argument diff, grade, shell or sql names a subcommand (see its\n"
    "--help): write a database file of such a name ./diff, ./grade, ./shell or\n"
    "./sql.\n"
    "\n"
    "Options, anywhere before --; one that takes a value also as --name=VALUE:\n"
    "  --explain      print the query's tree: each node's columns, row count\n"
    "                 and first rows; without RESULT, write no file\n"
    "  --rows N       rows of each node that --explain shows (default 5)\n"
    "  -q, --query TEXT\n"
    "                 evaluate TEXT in place of line 1, which may then be a\n"
    "                 relation's header line: DATABASE may hold relations only\n"
    "  -f, --format FORMAT\n"
    "                 how RESULT is written: db (the default: DATABASE, then\n"
    "                 the result), or the result alone as table, csv, tsv,\n"
    "                 json, markdown or latex\n"
    "  --row-limit N, --column-limit N\n"
    "                 the most rows and columns of any relation, read or\n"
    "                 computed (default 10000 and 50)\n"
    "  --operators LIST\n"
    "                 the operators a query may call: core (the six), all (the\n"
    "                 default), or keywords separated by commas: core,join\n"
    "  --no-warnings  do not print warnings\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "  --             end of the options: every argument after it is a path,\n"
    "                 such as a file named -data.db\n"
    "\n"
    "The query (one line; keywords followed by \"(\"):\n"
    "  R                          a relation of the database\n"
    "  select(E, F)               the rows of E for which condition F holds\n"
    "  project(E, c1, ..., ck)    columns c1..ck of E, duplicates removed, sorted\n"
    "  rename(E, S(c1, ..., ck))  E named S, its columns c1..ck\n"
    "  union(E1, E2)              rows of either, sorted\n"
    "  minus(E1, E2)              rows of E1 not in E2, sorted\n"
    "  product(E1, E2)            every row of E1 with every row of E2\n"
    "  join(E1, E2, C)            select(product(E1, E2), C), limited to its own rows\n"
    "  join(E1, E2)               the natural join, on the columns of one name\n"
    "  intersect(E1, E2)          minus(E1, minus(E1, E2))\n"
    "  divide(E1, E2)             the rows of E1, on the columns E2 lacks, held with\n"
    "                             every row of E2\n"
    "Conditions: AND(F, G), OR(F, G), NOT(F), and EQ, NEQ, LT, LTE, GT, GTE of\n"
    "two terms, each a column name or a literal written as the data write it:\n"
    "EQ(color, red), GT(rating, 7). Quotes are part of a literal's text, so\n"
    "'red' matches only fields that hold the quotes too.\n"
    "\n"
    "Example: project(select(Sailors, GT(rating, 7)), sname)\n"
    "\n"
    "The full manual: man raeval, or the README.\n";

void put(std::FILE* stream, std::string_view text) {
  // Flushed at once, so that texts sent in turn to standard output and standard error appear in
  // that order when both go to one terminal. A failed write is not reported to the caller, which
  // is why the result itself goes through StandardOutputTarget instead.
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// The result file, created only when the run has a result.
class FileTarget : public raeval::ResultTarget {
 public:
  explicit FileTarget(std::string path) : path(std::move(path)) {}
  // The OutputFile comes into being here and not in the constructor, so a run that fails before it
  // has a result leaves the path alone. write and commit use the optional unchecked: open must
  // have been called first.
  void open() override { file.emplace(path); }
  void write(std::string_view text) override { file->write(text); }
  void commit() override { file->commit(); }
  // Answered from the path alone, so it can be asked before open.
  bool discardsUncommitted() const override { return raeval::replacedWhole(path); }

 private:
  std::string path;
  std::optional<raeval::OutputFile> file;
};

// RESULT "-": the result text on standard output.
class StandardOutputTarget : public raeval::ResultTarget {
 public:
  void open() override {}
  void write(std::string_view text) override {
    // A short count is the sign of failure, but text that fits in the buffer can still be lost
    // later: commit looks for that.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
      fail();
    }
  }
  void commit() override {
    // The buffered rest of the result reaches the system here, so a full disk or a closed pipe may
    // show only now.
    if (std::fflush(stdout) != 0) {
      fail();
    }
  }
  // What has gone to standard output cannot be taken back.
  bool discardsUncommitted() const override { return false; }

 private:
  [[noreturn]] static void fail() {
    throw raeval::Error("cannot write the result to standard output");
  }
};

// The program's own options, beside the common ones.
const std::vector<raeval::OptionSpec>& programOptions() {
  using enum raeval::OptionSpec::Takes;
  // Built at the first call, since formatNames() is a run-time value, and static so that the
  // reference returned stays valid.
  static const std::vector<raeval::OptionSpec> options{
      {"--version"},
      {"--explain"},
      {"--rows", Value, {}, "a number of rows: --rows 10"},
      {"--query", Value, "-q", "the query: --query 'project(R, a)'"},
      {"--format", Value, "-f", "one of " + raeval::formatNames() + ": --format csv"},
  };
  return options;
}

// What the command line asks for.
struct ProgramRequest {
  raeval::Options options;
  std::string database;
  // Three cases: none writes no result, "-" means standard output, and other text is a path.
  std::optional<std::string> result;      // none: write no result
  bool rowsGiven = false;                 // --rows, which only --explain reads
  // Views of the characters of argv, which last as long as the program.
  std::vector<std::string_view> ignored;  // the arguments after RESULT
};

// The command line read, or the exit status of a command line that ends
// here (--help, --version, a usage error).
struct Reading {
  // None means that there is nothing to run and `status` is the exit status. `return {}` therefore
  // ends the program with success, as after --help.
  std::optional<ProgramRequest> request;
  int status = EXIT_SUCCESS;
};

int usageError(std::string_view problem) {
  put(stderr, "raeval: " + std::string(problem) + "\n" + std::string(USAGE));
  return EXIT_USAGE;
}

// A query given unquoted reaches raeval cut at its blanks, "project(Boats,"
// and "color)": the usage error that shows the quoting, when the arguments
// after the query's value close what it leaves open.
std::optional<std::string> splitQuery(const std::vector<std::string_view>& arguments,
                                      std::size_t queryAt) {
  std::string joined(arguments[queryAt]);
  // A query whose parentheses balance was not cut short, so the arguments after it are left to be
  // read as paths.
  if (raeval::openedIn(joined) <= 0) {
    return std::nullopt;
  }
  for (std::size_t next = queryAt + 1; next < arguments.size(); ++next) {
    joined += " " + std::string(arguments[next]);
    // Stops at the first argument that brings the balance to zero, so that the paths behind it
    // stay out of the suggestion. For `--query project(Boats, color) in.db out.db`,
    // "project(Boats," leaves one open, adding "color)" leaves none, and the message quotes
    // 'project(Boats, color)'.
    if (raeval::openedIn(joined) == 0) {
      return "the query given to --query ends at " + raeval::quote(arguments[queryAt]) +
             ", with its parentheses open, and the arguments after it close them: the shell "
             "split the query at its blanks. Quote the whole query: --query '" +
             joined + "'";
    }
  }
  // Nothing closes the query, so blanks are not to blame: it is kept as given.
  return std::nullopt;
}

// Options may stand anywhere before "--"; the operands are DATABASE, then
// RESULT, and any argument after RESULT is ignored (with a warning).
Reading read(const std::vector<std::string_view>& arguments) {
  using raeval::CommandLine;
  CommandLine line;
  ProgramRequest request;
  std::optional<std::string> problem =
      line.read(arguments, {raeval::commonOptions(), raeval::operatorsOption(), programOptions()});
  // Each step runs only if those before it found no problem, so one usage error is printed, the
  // first.
  if (!problem) {
    problem = raeval::readCommonOptions(line, request.options);
  }
  if (!problem) {
    problem = raeval::readOperatorsOption(line, request.options);
  }
  if (problem) {
    return {std::nullopt, usageError(*problem)};
  }
  // Asked after the options are read, so a problem found there wins over --help, but before the
  // operands are counted, so that --help needs no paths.
  if (line.has("--help")) {
    put(stdout, USAGE);
    return {};
  }
  if (line.has("--version")) {
    // Joined by the preprocessor's literals: RAEVAL_VERSION must expand to a string literal.
    put(stdout, "raeval " RAEVAL_VERSION "\n");
    return {};
  }
  request.options.explain = line.has("--explain");
  if (const std::optional<CommandLine::Given> rows = line.value("--rows")) {
    const std::optional<std::size_t> count = raeval::countIn(rows->value);
    if (!count) {
      return {std::nullopt, usageError(line.misread("--rows"))};
    }
    request.options.rowsShown = *count;
    request.rowsGiven = true;
  }
  if (const std::optional<CommandLine::Given> format = line.value("--format")) {
    const std::optional<raeval::Format> named = raeval::formatNamed(format->value);
    if (!named) {
      return {std::nullopt, usageError(line.misread("--format"))};
    }
    request.options.format = *named;
  }
  if (const std::optional<CommandLine::Given> query = line.value("--query")) {
    // Must come before the operands are used: in the example of "project(Boats," and "color)", the
    // stray "color)" would be taken as DATABASE and in.db as RESULT.
    if (const std::optional<std::string> split = splitQuery(arguments, query->argument)) {
      return {std::nullopt, usageError(*split)};
    }
    request.options.query = std::string(query->value);
  }
  const std::vector<std::string_view>& paths = line.operands();
  // With --explain the tree is the output, so DATABASE is enough; otherwise RESULT is required
  // too.
  if (paths.size() < (request.options.explain ? 1u : 2u)) {
    put(stderr, USAGE);
    return {std::nullopt, EXIT_USAGE};
  }
  request.database = paths[0];
  if (paths.size() > 1) {
    request.result = paths[1];
    // Needs at least two paths, which the condition ensures; with exactly two the range is empty.
    request.ignored.assign(paths.begin() + 2, paths.end());
  }
  return {std::move(request), EXIT_SUCCESS};
}

// What the command line asks that is almost always a mistake: a RESULT
// whose name says one format written in another, --rows without --explain,
// arguments after RESULT.
std::string commandLineWarnings(const ProgramRequest& command) {
  using namespace raeval;
  std::string warnings;
  // Standard output has no file name that could suggest a format.
  if (command.result && *command.result != "-") {
    const std::optional<Format> named = formatOfFile(*command.result);
    if (named && *named != command.options.format) {
      const std::string_view name = formatName(*named);
      warnings +=
          "raeval: warning: " + quote(*command.result) + " is written in the " +
          std::string(formatName(command.options.format)) + " format" +
          (command.options.format == Format::Db ? " (the database file, then the result)" : "") +
          ", though its name says " + std::string(name) + ": -f " + std::string(name) + " writes " +
          std::string(name) + "\n";
    }
  }
  // rowsShown holds a number whether or not --rows was given, so the flag is what tells the two
  // apart.
  if (command.rowsGiven && !command.options.explain) {
    warnings +=
        "raeval: warning: --rows sets the rows of each node that --explain shows, and "
        "there is no --explain: add it, or leave --rows out\n";
  }
  for (const std::string_view ignored : command.ignored) {
    warnings += "raeval: warning: the argument " + quote(ignored) +
                " after RESULT is ignored: raeval takes DATABASE and RESULT (options may stand "
                "anywhere before --)\n";
  }
  return warnings;
}

int runOnFiles(const ProgramRequest& command) {
  using namespace raeval;
  const bool fromInput = command.database == "-";
  // Checked before either file is opened, since writing the result would otherwise replace the
  // database being read. Files are compared rather than the spelling of their paths, and for "-"
  // the file behind standard input is the one compared.
  if (command.result && *command.result != "-" &&
      (fromInput ? isStandardInput(*command.result)
                 : sameFile(command.database, *command.result))) {
    throw Error("the result file " + quote(*command.result) + " is the database file" +
                (fromInput ? " (standard input)" : ""));
  }
  if (command.options.warnings) {
    put(stderr, commandLineWarnings(command));
  }
  std::optional<FileSource> source;
  if (fromInput) {
    source.emplace(FileSource::StandardInput{});
  } else {
    source.emplace(command.database);
  }
  // Both targets live in this function so that the pointer stays valid throughout runOn. At most
  // one is filled, and a null pointer means that no result is to be written.
  std::optional<FileTarget> file;
  std::optional<StandardOutputTarget> standardOutput;
  ResultTarget* target = nullptr;
  if (command.result == "-") {
    target = &standardOutput.emplace();
  } else if (command.result) {
    target = &file.emplace(*command.result);
  }
  // The result alone on standard output is for a program to read: what
  // else would be printed there goes to standard error.
  std::FILE* const printed =
      command.result == "-" && command.options.format != Format::Db ? stderr : stdout;
  const Report report = runOn(*source, target, command.options,
                              [printed](std::string_view text) { put(printed, text); });
  // Printed once the run is over, so the diagnostics follow whatever the run printed through the
  // sink.
  put(stderr, report.diagnostics);
  // "raeval - FILE" read as "the query from standard input, over FILE".
  if (report.failed() && fromInput && command.result &&
      std::filesystem::is_regular_file(*command.result)) {
    put(stderr, "raeval: note: - reads the database file from standard input, and " +
                    quote(*command.result) +
                    " is RESULT, the file written; to evaluate a query over " +
                    quote(*command.result) + ", give it first: raeval -q 'QUERY' " +
                    *command.result + " -\n");
  }
  // --query takes the query's text: a path there reads as a relation's name.
  if (const std::optional<std::string>& query = command.options.query;
      report.failed() && query && query->find('(') == std::string::npos &&
      std::filesystem::is_regular_file(*query)) {
    // Given only after a failure, and only if the text holds no "(": a bare relation name that
    // evaluates is a good query even if a file shares its name.
    put(stderr, "raeval: note: --query takes the text of a query, and " + quote(*query) +
                    " is a file: give its first line, --query \"$(head -n 1 " + *query + ")\"\n");
  }
  return report.status;
}

}  // namespace

int main(int argc, char** argv) {
  raeval::handleSignals();
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const raeval::Sink toStandardOutput = [](std::string_view text) { put(stdout, text); };
  const raeval::Sink toStandardError = [](std::string_view text) { put(stderr, text); };
  // Only the first argument can name a subcommand: in `raeval --explain diff`, diff is a DATABASE.
  // The name itself is dropped from what the subcommand receives. These calls stand outside the
  // try below, whose handlers cover runOnFiles alone.
  if (!arguments.empty() && arguments[0] == "diff") {
    return raeval::diffCommand({arguments.begin() + 1, arguments.end()}, toStandardOutput,
                               toStandardError);
  }
  if (!arguments.empty() && arguments[0] == "sql") {
    return raeval::sqlCommand({arguments.begin() + 1, arguments.end()}, toStandardOutput,
                              toStandardError);
  }
  if (!arguments.empty() && arguments[0] == "shell") {
    return raeval::shellCommand({arguments.begin() + 1, arguments.end()}, toStandardOutput,
                                toStandardError);
  }
  if (!arguments.empty() && arguments[0] == "grade") {
    return raeval::gradeCommand({arguments.begin() + 1, arguments.end()}, toStandardOutput,
                                toStandardError);
  }
  const Reading reading = read(arguments);
  if (!reading.request) {
    return reading.status;
  }
  try {
    return runOnFiles(*reading.request);
  } catch (const raeval::Error& error) {
    put(stderr, raeval::describe(error));
  } catch (const std::exception& error) {
    // Wrapped in an Error so that failures of the standard library are printed in the same form as
    // raeval's own.
    put(stderr, raeval::describe(raeval::Error(error.what())));
  }
  // Reached only from the handlers above; a run that throws nothing returns its report's status.
  return EXIT_FAILURE;
}
