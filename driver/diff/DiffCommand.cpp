/*
 * Runs the diff subcommand: the arguments become a request, both query files are read, the
 * databases are loaded, and the two queries are evaluated and compared over each database in turn.
 * A usage problem comes back as text, trouble with a file is thrown as an Error, and a query that
 * fails is described on `err` and ends the run. The first database whose results differ is also
 * shrunk to a counterexample, unless --no-shrink was given. The exit status gathers the outcome
 * over the databases.
 */
#include "driver/diff/DiffCommand.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "driver/Arguments.h"
#include "driver/Engine.h"
#include "driver/QueryLine.h"
#include "driver/diff/Compare.h"
#include "driver/diff/Counterexample.h"
#include "store/files/Database.h"
#include "store/files/Files.h"
#include "store/files/Writers.h"
#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"

namespace raeval {

namespace {

// The exit statuses, as diff and cmp give them.
constexpr int SAME = 0;
constexpr int DIFFERENT = 1;
constexpr int TROUBLE = 2;

// What the command line asks of a diff.
struct DiffRequest {
  // Both paths are set last, so they stay empty when --help is given or a problem is returned.
  std::string expectedPath;
  std::string actualPath;
  std::vector<std::string> databases;  // --db, in order
  Matching matching;
  bool shrinks = true;
  // Once the request is read without a problem, a path here implies that `shrinks` is true.
  std::optional<std::string> counterexamplePath;
  bool verbose = false;
  bool help = false;
  Options options;  // the warnings and the limits
};

// Reads the arguments into `request`: the usage error to report, if any.
std::optional<std::string> readRequest(const std::vector<std::string_view>& arguments,
                                       DiffRequest& request) {
  constexpr std::string_view NOT_STANDARD_INPUT =
      "diff reads files, not standard input: give the path of each";
  using enum OptionSpec::Takes;
  // The options of diff alone. The others it accepts, --help among them, come from the two shared
  // lists that are passed to the same read.
  static const std::vector<OptionSpec> own{
      {"--db", Values, {}, "a file: --db FILE"},
      {"--counterexample", Value, {}, "a file: --counterexample FILE"},
      {"--bag"},
      {"--ordered"},
      {"--names"},
      {"--no-shrink"},
      {"--verbose"},
  };
  CommandLine line;
  if (std::optional<std::string> problem =
          line.read(arguments, {commonOptions(), operatorsOption(), own})) {
    return problem;
  }
  if (std::optional<std::string> problem = readOperatorsOption(line, request.options)) {
    return problem;
  }
  if (std::optional<std::string> problem = readCommonOptions(line, request.options)) {
    return problem;
  }
  request.help = line.has("--help");
  for (const std::string_view database : line.values("--db")) {
    request.databases.emplace_back(database);
  }
  if (const std::optional<CommandLine::Given> path = line.value("--counterexample")) {
    request.counterexamplePath = std::string(path->value);
  }
  // Held apart until the clash with --ordered has been checked: `matching.rows` has room for one
  // value, so storing it at once would hide that both were given.
  const bool bag = line.has("--bag");
  if (line.has("--ordered")) {
    request.matching.rows = Matching::Rows::InOrder;
  }
  request.matching.names = line.has("--names");
  request.shrinks = !line.has("--no-shrink");
  request.verbose = line.has("--verbose");
  const std::vector<std::string_view>& operands = line.operands();
  if (std::find(operands.begin(), operands.end(), "-") != operands.end()) {
    return std::string(NOT_STANDARD_INPUT);
  }
  if (bag && request.matching.rows == Matching::Rows::InOrder) {
    return "--bag and --ordered compare rows in two ways: give one of them";
  }
  if (bag) {
    request.matching.rows = Matching::Rows::AsBags;
  }
  if (request.counterexamplePath && !request.shrinks) {
    return "--counterexample writes what shrinking finds, and --no-shrink finds nothing: give "
           "one of them";
  }
  // --help excuses only the operands that are missing or too many. The clashes above are reported
  // even beside it, so the order of these checks matters.
  if (request.help) {
    return std::nullopt;
  }
  if (operands.size() != 2) {
    return "diff takes two query files, EXPECTED and ACTUAL (found " +
           std::to_string(operands.size()) + ")" +
           (operands.size() > 2 ? "; a database to evaluate both over is given with --db: raeval "
                                  "diff --db DATABASE EXPECTED ACTUAL"
                                : "");
  }
  request.expectedPath = operands[0];
  request.actualPath = operands[1];
  return std::nullopt;
}

// A file whose first line is a query: a query file, or a database file.
struct QueryFile {
  std::string path;
  std::string text;
  std::string query;
};

// Keeps the whole text beside the query, because the relations may be loaded from it later and a
// failure is explained from it, without reading the file again.
QueryFile readQueryFile(const std::string& path) {
  QueryFile file{path, readFile(path, "query file"), {}};
  TextSource source(file.text);
  Warnings unused;  // only line 1 is read
  file.query = Database(source, unused).getQueryLine();
  return file;
}

// The relations that both queries are evaluated over, and what reports
// name them by.
struct Relations {
  std::string label;
  Engine engine;
};

Relations relationsOf(const std::string& label, std::string text, const Options& options,
                      const Sink& err) {
  Relations relations{label, {}};
  Warnings warnings;
  try {
    relations.engine.loadText(std::move(text), warnings, options.limits);
  } catch (const Error& error) {
    // Several databases may be loaded in one run, so the label goes in front to tell which of them
    // failed.
    throw Error(label + ": " + error.what());
  }
  if (options.warnings && !warnings.all().empty()) {
    err("raeval: " + label + ":\n" + describeAll(warnings, {}));
  }
  return relations;
}

// Whether two engines hold the same relations, row for row.
bool sameRelations(const Engine& a, const Engine& b) {
  // Given both ends, std::equal is false when the numbers of relations differ. Relations are
  // compared as database text, so the same rows in another order count as different.
  return std::equal(a.relations().begin(), a.relations().end(), b.relations().begin(),
                    b.relations().end(), [](const auto& x, const auto& y) {
                      return x.first == y.first && relationText(x.second, Format::Db) ==
                                                       relationText(y.second, Format::Db);
                    });
}

// Warns when EXPECTED holds relations too, and others than ACTUAL's, which
// are the ones compared over: a student's edited copy of the data would
// otherwise decide the comparison without a word.
void warnIfOtherRelations(const Relations& used, const QueryFile& expected, const Options& options,
                          const Sink& err) {
  Options quiet = options;
  quiet.warnings = false;  // its relations are not used: their warnings would mislead
  std::optional<Relations> other;
  try {
    other = relationsOf(expected.path, expected.text, quiet, err);
  } catch (const Error&) {
    return;  // relations that cannot be read are none to compare over
  }
  // An EXPECTED that holds a query and no relations has nothing to disagree with, so it gets no
  // warning.
  if (!other->engine.relations().empty() && !sameRelations(used.engine, other->engine)) {
    err("raeval: warning: " + quote(expected.path) + " and " + quote(used.label) +
        " hold different relations, and the queries are compared over those of " +
        quote(used.label) + "; --db DATABASE names the database to compare over\n");
  }
}

// Every --db; or else the relations of ACTUAL, or of EXPECTED when ACTUAL
// holds none.
std::vector<Relations> databasesOf(const DiffRequest& request, const QueryFile& expected,
                                   const QueryFile& actual, const Sink& err) {
  std::vector<Relations> databases;
  for (const std::string& path : request.databases) {
    databases.push_back(relationsOf(path, readFile(path), request.options, err));
  }
  // With at least one --db, the relations inside the two query files are left out of it. Without
  // one, the result is exactly one entry, so the caller's loop runs at least once.
  if (databases.empty()) {
    databases.push_back(relationsOf(actual.path, actual.text, request.options, err));
    if (databases.back().engine.relations().empty()) {
      // Replaces ACTUAL's empty entry instead of adding a second one, which would be evaluated as
      // a database of its own.
      databases.back() = relationsOf(expected.path, expected.text, request.options, err);
    } else if (request.options.warnings) {
      warnIfOtherRelations(databases.back(), expected, request.options, err);
    }
    if (databases.back().engine.relations().empty()) {
      throw Error("neither " + quote(actual.path) + " nor " + quote(expected.path) +
                  " holds relations: give a database with --db");
    }
  }
  return databases;
}

// What a query prints besides its result (unknown-comparison lines and
// warnings), told on standard error once each, under a line naming its file.
class QueryMessages {
 public:
  QueryMessages(const QueryFile& file, const Sink& err) : file(file), err(err) {}

  // The output is told line by line, so a line that comes back over a second database is dropped
  // even when its neighbours are new. Each piece keeps its newline: "x\ny" gives "x\n" and then
  // "y". The warnings go as one block, which is told again in full if any part of it differs.
  void add(const Evaluation& evaluation) {
    for (std::size_t start = 0; start < evaluation.output.size();) {
      const std::size_t end = evaluation.output.find('\n', start);
      const std::size_t next = end == std::string::npos ? evaluation.output.size() : end + 1;
      tell(evaluation.output.substr(start, next - start));
      start = next;
    }
    tell(evaluation.warnings);
  }

 private:
  void tell(const std::string& text) {
    // Empty text must not enter the set, since the heading below depends on its size.
    if (text.empty() || !told.insert(text).second) {
      return;
    }
    // A size of one means that the first text has just been inserted, so the heading is written
    // once, ahead of it, and not at all for a query with nothing to tell.
    if (told.size() == 1) {
      err("raeval: " + file.path + ":\n");
    }
    err(text);
  }

  // Both references must outlive this object, as the query files and the sink do in runDiff.
  const QueryFile& file;
  const Sink& err;
  std::set<std::string> told;
};

int runDiff(const DiffRequest& request, const Sink& out, const Sink& err) {
  const QueryFile expected = readQueryFile(request.expectedPath);
  const QueryFile actual = readQueryFile(request.actualPath);
  // Checked before any evaluation, because the counterexample is written to this path near the end
  // and would take the place of an input.
  if (request.counterexamplePath) {
    for (const std::string& input : request.databases) {
      if (sameFile(input, *request.counterexamplePath)) {
        throw Error("the counterexample file " + quote(input) + " is a database file");
      }
    }
    for (const QueryFile* file : {&expected, &actual}) {
      if (sameFile(file->path, *request.counterexamplePath)) {
        throw Error("the counterexample file " + quote(file->path) + " is a query file");
      }
    }
  }
  const std::vector<Relations> databases = databasesOf(request, expected, actual, err);
  QueryMessages expectedMessages(expected, err);
  QueryMessages actualMessages(actual, err);
  int status = SAME;
  for (const Relations& database : databases) {
    const Evaluation a = database.engine.evaluate(expected.query, request.options);
    const Evaluation b = database.engine.evaluate(actual.query, request.options);
    // Added before failures are looked at, so what a query printed before failing is still told.
    expectedMessages.add(a);
    actualMessages.add(b);
    for (const auto& [file, evaluation] : {std::pair{&expected, &a}, std::pair{&actual, &b}}) {
      if (evaluation->failure) {
        // What the program says of line 1 as a whole (a comment, a named
        // step, a query broken over lines) names the cause.
        TextSource source(file->text);
        Warnings unused;
        const Database lines(source, unused);
        const std::string_view line = lines.getQueryLine();
        const Error cause = causeOf(evaluation->failure->in(line), lines, "query file");
        err(describe(Error(file->path + ": " + cause.what(), cause.where()), line));
        // Ends the whole run: later databases are not tried, and this status wins even if an
        // earlier database gave a difference. When both queries fail, EXPECTED's failure is the
        // one described.
        return TROUBLE;
      }
    }
    const Difference difference = differenceOf(*a.result, *b.result, request.matching);
    if (difference.none()) {
      // The count is EXPECTED's. Compared as sets, ACTUAL may hold another number: rows 1, 1, 2
      // against 1, 2 are the same, and 3 is told.
      out(database.label + ": same (" + counted(a.result->getN(), "row") + ")\n");
      continue;
    }
    out(differHeading(database.label, expected.path, actual.path) +
        differenceLines(difference, *a.result, *b.result) +
        (difference.columns ? columnsNote(*a.result, *b.result, request.matching) : ""));
    // `status` is still SAME only at the first difference, so one database is shrunk and the
    // counterexample file is written once. This is why the status is set after this block and not
    // before it.
    if (status == SAME && request.shrinks) {
      const Counterexample counterexample = findCounterexample(
          {expected.path, expected.query}, {actual.path, actual.query}, database.engine,
          namedByEither(a, b), request.matching, request.options, request.verbose);
      // Printed before the file is written, so the report is out even if writing fails.
      out(counterexample.report);
      if (request.counterexamplePath) {
        OutputFile file(*request.counterexamplePath);
        file.write(counterexample.database);
        file.commit();
      }
    }
    status = DIFFERENT;
  }
  return status;
}

}  // namespace

// A problem found early leaves the rest of `request` at its defaults: after an unknown option,
// `help` is false even if --help was given too. The callback borrows `request` and both sinks,
// which live until the call returns.
int diffCommand(const std::vector<std::string_view>& arguments, const Sink& out, const Sink& err) {
  DiffRequest request;
  const std::optional<std::string> problem = readRequest(arguments, request);
  return runSubcommand(DIFF_USAGE, problem, request.help, out, err, TROUBLE,
                       [&] { return runDiff(request, out, err); });
}

}  // namespace raeval
