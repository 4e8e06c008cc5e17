/*
 * Turns the arguments of the sql subcommand into a database text, a query and a dialect, then
 * writes the script that sqlScript makes of them. The first misreading stays in `problem`, and the
 * later checks run only while it is empty. The work itself is a lambda handed to runSubcommand; it
 * indexes operand 0, so it depends on the operand check before it.
 */
#include "driver/sql/SqlCommand.h"

#include <optional>
#include <string>

#include "driver/Arguments.h"
#include "driver/Engine.h"
#include "driver/sql/Sql.h"
#include "store/files/Database.h"
#include "store/files/Files.h"
#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"

namespace raeval {

namespace {

// The whole text of standard input.
std::string standardInput() {
  FileSource input(FileSource::StandardInput{});
  std::string text;
  char buffer[1 << 16];
  // The text gathered so far doubles as the offset: after a first full read of 65536 bytes the
  // next one starts at 65536. A read of 0 bytes ends the loop.
  for (std::size_t read = 0; (read = input.read(text.size(), buffer, sizeof buffer)) > 0;) {
    text.append(buffer, read);
  }
  return text;
}

}  // namespace

int sqlCommand(const std::vector<std::string_view>& arguments, const Sink& out, const Sink& err) {
  using enum OptionSpec::Takes;
  static const std::vector<OptionSpec> own{
      {"--query", Value, "-q", "the query: --query 'project(R, a)'"},
      {"--no-data"},
      {"--dialect", Value, {}, "sqlite, postgresql or standard: --dialect postgresql"},
      {"--explain"},
  };
  CommandLine line;
  Options options;
  std::optional<std::string> problem = line.read(arguments, {commonOptions(), own});
  if (!problem) {
    problem = readCommonOptions(line, options);
  }
  Dialect dialect = Dialect::Sqlite;
  if (const std::optional<CommandLine::Given> given = line.value("--dialect"); !problem && given) {
    if (given->value == "postgresql") {
      dialect = Dialect::Postgresql;
    } else if (given->value == "standard") {
      dialect = Dialect::Standard;
    } else if (given->value != "sqlite") {
      problem = line.misread("--dialect");
    }
  }
  // With --help no operands are needed. Otherwise one or two must stand: three give "found 3".
  if (!problem && !line.has("--help") && (line.operands().empty() || line.operands().size() > 2)) {
    problem = "sql takes DATABASE, and RESULT where the script goes (found " +
              std::to_string(line.operands().size()) + ")";
  }
  return runSubcommand(SQL_USAGE, problem, line.has("--help"), out, err, 1, [&] {
    const std::string path(line.operands()[0]);
    std::string text = path == "-" ? standardInput() : readFile(path);
    TextSource source(text);
    Warnings unused;  // only line 1 is read here
    const std::string query = line.value("--query")
                                  ? std::string(line.value("--query")->value)
                                  : std::string(Database(source, unused).getQueryLine());
    Engine engine;
    Warnings warnings;
    engine.loadText(std::move(text), warnings, options.limits);
    if (options.warnings) {
      err(describeAll(warnings, {}));
    }
    // The script is complete before anything is written, so a translation that throws leaves
    // RESULT untouched.
    const std::string script =
        sqlScript(engine, query, !line.has("--no-data"), dialect, line.has("--explain"));
    if (line.operands().size() == 2 && line.operands()[1] != "-") {
      SystemFiles().write(std::string(line.operands()[1]), script);
    } else {
      out(script);
    }
    return 0;
  });
}

}  // namespace raeval
