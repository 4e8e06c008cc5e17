/*
 * Runs queries for a web page and answers in JSON: it reads the page's statements, evaluates them
 * on a database given as text, and turns output, results, operator trees and marks into objects to
 * draw. A lone query goes through runAsFile, which puts it on the database's query line; other
 * input goes through runStatements and one Session. A run replaces `kept`, from which resultText
 * later serves whole results by step. compare evaluates two queries on one Engine and, where they
 * differ, stores a counterexample in `kept` beside the run's results. Limits and operators set on
 * a Page stay in `options` for the calls that follow.
 */
#include "web/Page.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "conditions/Comparison.h"
#include "conditions/Condition.h"
#include "driver/Create.h"
#include "driver/Engine.h"
#include "driver/QueryLine.h"
#include "driver/diff/Compare.h"
#include "driver/diff/Counterexample.h"
#include "driver/sql/Sql.h"
#include "store/files/DataLines.h"
#include "store/files/Database.h"
#include "store/files/Source.h"
#include "store/files/Writers.h"
#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"
#include "store/table/Text.h"

namespace raeval::web {

namespace {

// Rows of a result, and of a counterexample's relations, that the page is
// given to draw; the downloads hold them all.
constexpr std::size_t ROWS_DRAWN = 1000;

// A JSON object or array written piece by piece: `field` and `item` put the
// commas between members.
class Json {
 public:
  explicit Json(char open) : text(1, open), close(open == '{' ? '}' : ']') {}

  // `raw` goes in as it stands, so it must already be JSON: a number, null, or the text of another
  // finished Json. Only the name is escaped here; plain text has to come through `string`, or a
  // quote in it would break the document.
  Json& field(std::string_view name, std::string_view raw) {
    separate();
    text += jsonString(name) + ":" + std::string(raw);
    return *this;
  }
  Json& string(std::string_view name, std::string_view value) {
    return field(name, jsonString(value));
  }
  Json& number(std::string_view name, std::size_t value) {
    return field(name, std::to_string(value));
  }
  Json& boolean(std::string_view name, bool value) { return field(name, value ? "true" : "false"); }
  Json& item(std::string_view raw) {
    separate();
    text += raw;
    return *this;
  }
  // Adds the closing bracket to a copy, so the object itself stays open and can take more members
  // afterwards.
  std::string done() const { return text + close; }

 private:
  // The text starts as the one opening bracket, so a size above 1 means that a member is already
  // there. For `[`, the first item finds size 1 and gets no comma; after `[7` the size is 2 and
  // the next one does.
  void separate() {
    if (text.size() > 1) {
      text += ',';
    }
  }

  std::string text;
  char close;
};

std::string stringsJson(const std::vector<std::string>& texts) {
  Json list('[');
  for (const std::string& text : texts) {
    list.item(jsonString(text));
  }
  return list.done();
}

// The type is cut out of the definition by the length of the name: for `id number` the name has 2
// characters, so substr(3) leaves `number`.
std::string columnsJson(const Columns& columns) {
  Json list('[');
  for (const Column& column : columns) {
    // A definition is the name, a blank and the type.
    list.item(Json('{')
                  .string("name", column.getName())
                  .string("type", column.getString().substr(column.getName().size() + 1))
                  .done());
  }
  return list.done();
}

std::string rowsJson(const std::vector<std::vector<std::string>>& rows) {
  Json list('[');
  for (const std::vector<std::string>& row : rows) {
    list.item(stringsJson(row));
  }
  return list.done();
}

// `rows` is the relation's full count while `data` stops at ROWS_DRAWN: a relation of 2500 rows
// reports 2500 and carries the first 1000, so the page can tell that some are left out.
std::string relationJson(const Relation& relation) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t row = 0; row < std::min(ROWS_DRAWN, relation.getN()); ++row) {
    std::vector<std::string> fields;
    for (std::size_t column = 0; column < relation.getM(); ++column) {
      fields.emplace_back(relation.field(row, column));
    }
    rows.push_back(std::move(fields));
  }
  return Json('{')
      .string("name", relation.getName())
      .field("columns", columnsJson(relation.getColumns()))
      .number("rows", relation.getN())
      .field("data", rowsJson(rows))
      .done();
}

std::string optionalRelationJson(const std::optional<Relation>& relation) {
  return relation ? relationJson(*relation) : "null";
}

// A node without a parent gets -1, which goes in as a raw field because `number` takes only
// unsigned values. `kept` sets the node's rows against its operand's, such as 3 of 10, and is null
// where the node has no operand count.
std::string nodeJson(const ExplainedNode& node) {
  const std::string kept =
      node.operandRows ? Json('{').number("kept", node.rows).number("of", *node.operandRows).done()
                       : "null";
  return Json('{')
      .string("label", node.label)
      .field("parent", node.parent ? std::to_string(*node.parent) : "-1")
      .number("depth", node.depth)
      .boolean("ended", node.ended)
      .boolean("failed", node.failed)
      .string("name", node.name)
      .field("columns", columnsJson(node.columns))
      .number("rows", node.rows)
      .field("data", rowsJson(node.firstRows))
      .field("kept", kept)
      .field("warnings", stringsJson(node.warnings))
      .field("error", node.error ? jsonString(*node.error) : "null")
      .done();
}

// Where a place in a statement's text lies in the text the statements were
// read from: a statement's lines are joined by one blank each.
class Placement {
 public:
  // Both arguments are held by reference, so the statement and the line starts must outlive the
  // Placement.
  Placement(const StatementReader::Statement& statement, const std::vector<std::size_t>& lines)
      : statement(statement), lines(lines) {}

  std::size_t sourceOf(std::size_t offset) const {
    const auto& starts = statement.lineStarts;
    const std::size_t line = static_cast<std::size_t>(
        std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin() - 1);
    return lines[statement.firstLine + line] + (offset - starts[line]);
  }

 private:
  const StatementReader::Statement& statement;
  const std::vector<std::size_t>& lines;  // where each line begins in the source
};

std::string marksJson(const std::vector<Mark>& marks, const Placement& placement) {
  Json list('[');
  for (const Mark& mark : marks) {
    const std::size_t start = placement.sourceOf(mark.offset);
    // A place that spans a line's end is drawn up to where the text says.
    const std::size_t end = placement.sourceOf(mark.offset + mark.length);
    // The max keeps the unsigned subtraction from wrapping round to a huge length if `end` should
    // come before `start`; such a mark gets length 0.
    list.item(Json('{')
                  .string("severity", mark.error ? "error" : "warning")
                  .number("start", start)
                  .number("length", std::max(end, start) - start)
                  .string("message", mark.message)
                  .done());
  }
  return list.done();
}

std::string_view kindName(Session::Kind kind) {
  switch (kind) {
    case Session::Kind::Query:
      return "query";
    case Session::Kind::Assignment:
      return "assign";
    case Session::Kind::Command:
      return "command";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // warn when a new kind is left out of it.
  return "query";
}

// The statements of the text `statements`, and where each of its lines
// begins in it.
struct ReadStatements {
  std::vector<StatementReader::Statement> all;
  std::vector<std::size_t> lineStarts;
};

// Feeds the reader line by line and notes the byte position of each line, which Placement needs
// later. For "a\nb" the starts are 0 and 2. Because the loop also runs when `start` equals the
// size, an empty text still has one line at 0, and a text ending in a newline has a last, empty
// line.
ReadStatements readStatements(std::string_view statements) {
  ReadStatements read;
  StatementReader reader;
  for (std::size_t start = 0; start <= statements.size();) {
    // Without a further newline find gives npos, which min brings down to the end of the text;
    // `start` then passes the size and the loop ends.
    const std::size_t feed = std::min(statements.find('\n', start), statements.size());
    read.lineStarts.push_back(start);
    for (StatementReader::Statement& statement :
         reader.add(statements.substr(start, feed - start))) {
      read.all.push_back(std::move(statement));
    }
    start = feed + 1;
  }
  // The last statement may still be open when the lines run out; finish hands over what the reader
  // holds.
  if (std::optional<StatementReader::Statement> rest = reader.finish()) {
    read.all.push_back(*std::move(rest));
  }
  return read;
}

// Start and length are measured in the source text, not in the joined statement, so they cover the
// lines as the user typed them. `lines` must come from the same readStatements call as the
// statement.
std::string stepJson(const StatementReader::Statement& statement, const Page::Step& step,
                     const std::vector<std::size_t>& lines) {
  const Placement placement(statement, lines);
  const Session::Kind kind = Session::kindOf(statement.text);
  return Json('{')
      .number("start", placement.sourceOf(0))
      .number("length", placement.sourceOf(statement.text.size()) - placement.sourceOf(0))
      .string("text", statement.text)
      .string("kind", kindName(kind))
      .string("name", Session::nameOf(statement.text))
      .boolean("ok", step.ok)
      .string("stdout", step.out)
      .string("stderr", step.err)
      .field("result", optionalRelationJson(step.view.result))
      .field("tree",
             [&] {
               Json tree('[');
               for (const ExplainedNode& node : step.view.tree) {
                 tree.item(nodeJson(node));
               }
               return tree.done();
             }())
      .field("marks", marksJson(step.view.marks, placement))
      .done();
}

}  // namespace

std::string Page::run(const std::string& database, const std::string& statements,
                      const std::string& label) {
  // Cleared before anything can fail, so that results of an earlier run cannot be fetched as if
  // they belonged to this one.
  kept = {};
  try {
    ReadStatements read = readStatements(statements);
    if (read.all.empty()) {
      // Nothing to run is a query line left empty, and the program says so.
      read.all.push_back({"", true, 0, {0}});
    }
    const bool asFile =
        read.all.size() == 1 && Session::kindOf(read.all.front().text) == Session::Kind::Query;
    Ran ran =
        asFile ? runAsFile(read.all.front(), database) : runStatements(read.all, database, label);
    Json steps('[');
    // Steps match statements by index, but there can be fewer of them: none after a failed load,
    // and none for the statements behind the one that ended the session. The loop therefore goes
    // by the steps.
    for (std::size_t index = 0; index < ran.steps.size(); ++index) {
      steps.item(stepJson(read.all[index], ran.steps[index], read.lineStarts));
      // The result is moved out only after stepJson has drawn it. Steps without a result add an
      // empty entry, so that the index in kept.results remains the step number that resultText is
      // asked for.
      kept.results.push_back(std::move(ran.steps[index].view.result));
    }
    return Json('{')
        .string("mode", asFile ? "file" : "statements")
        .number("status", static_cast<std::size_t>(ran.status))
        .string("stdout", ran.out)
        .string("stderr", ran.err)
        .field("steps", steps.done())
        .done();
  } catch (const std::exception& error) {
    // The failed run may already have stored its file or some of its results, so they are dropped
    // again.
    kept = {};
    return Json('{')
        .string("mode", "statements")
        .number("status", 1)
        .string("stdout", "")
        .string("stderr", describe(Error(error.what())))
        .field("steps", "[]")
        .done();
  }
}

// Runs the query as a whole database file. The text with the query written in is kept for download
// and is the very text that runs. There is one step, so its output is also the output of the run.
Page::Ran Page::runAsFile(const StatementReader::Statement& query, const std::string& database) {
  Ran ran;
  Step& step = ran.steps.emplace_back();
  kept.ranFile = withQueryLine(query.text, database);
  const RunResult result = runWithView(kept.ranFile, options, step.view);
  step.out = result.output;
  step.err = result.diagnostics;
  step.ok = !result.failed();
  ran.out = step.out;
  ran.err = step.err;
  ran.status = result.status;
  kept.resultFile = result.result;
  return ran;
}

// Runs the statements in one Session, so later ones work on what earlier ones left. Output is
// collected twice: for the whole run, and for the step that was running when it came.
Page::Ran Page::runStatements(const std::vector<StatementReader::Statement>& statements,
                              const std::string& database, const std::string& label) {
  Ran ran;
  ran.steps.resize(statements.size());
  std::size_t current = statements.size();  // what loading prints belongs to no step
  // Makes a sink for one stream. `part` is captured by value because it is a parameter that is
  // gone when the sink is called, whereas `ran`, `current` and the string behind `whole` live as
  // long as the session. `current` is read at each call, so the sink follows the loop below.
  const auto into = [&](std::string Step::*part, std::string& whole) {
    return [&, part](std::string_view text) {
      whole += text;
      if (current < ran.steps.size()) {
        (ran.steps[current].*part) += text;
      }
    };
  };
  Session session(into(&Step::out, ran.out), into(&Step::err, ran.err), options, nullptr);
  session.refuseFiles(
      "the page has no files: open a database with \"Open file...\", and save it or a result "
      "with the buttons that download them");
  try {
    session.load(database, label);
  } catch (const Error& error) {
    // No statement ran.
    ran.steps.clear();
    // The load's error goes into the run's own text only, since no step is left to carry it.
    // Exceptions of other types pass on to the handler in `run`.
    ran.err += describe(error);
    ran.status = 1;
    return ran;
  }
  // The counter is also the index by which the sinks choose a step, so it has to be this outer
  // variable. It counts the statements run: if the second of three ends the session, it stops at 2
  // and the resize leaves two steps.
  for (current = 0; current < statements.size() && !session.ended(); ++current) {
    Step& step = ran.steps[current];
    step.ok = session.run(statements[current].text, &step.view);
    // A failure does not stop the loop, and a later success does not take the status back to 0.
    ran.status = step.ok ? ran.status : 1;
  }
  // The statements after \q are not run, as the shell reads none.
  ran.steps.resize(current);
  return ran;
}

// Returns the problem to show, or no text once the limits are set. Both numbers are checked before
// either is stored, so a refused call leaves the old limits as they were.
std::string Page::setLimits(double rows, double columns) {
  // JavaScript's numbers: a limit is a whole number within its range, as
  // the command line's --row-limit and --column-limit take them.
  const auto within = [](double value, std::size_t most) {
    // NaN fails the comparisons, infinity is above `most`, and 2.5 differs from its floor 2, so
    // all three are refused. The casts to size_t below depend on this check, as converting a
    // double out of range is undefined.
    return value >= 1 && value <= static_cast<double>(most) && value == std::floor(value);
  };
  if (!within(rows, MOST_ROWS) || !within(columns, MOST_COLUMNS)) {
    return "the row limit is a whole number from 1 to " + std::to_string(MOST_ROWS) +
           ", and the column limit from 1 to " + std::to_string(MOST_COLUMNS);
  }
  options.limits = {static_cast<std::size_t>(rows), static_cast<std::size_t>(columns)};
  return "";
}

// Replaces the operators only if the whole list is understood; otherwise the old set stays and the
// problem is returned.
std::string Page::setOperators(const std::string& list) {
  std::variant<OperatorSet, std::string> set = operatorSetNamed(list);
  // The message is cut at " takes" and given a new subject: "--x takes a or b" becomes "the
  // operators field takes a or b". The wording must contain " takes", since substr throws when
  // find gives npos.
  if (const std::string* problem = std::get_if<std::string>(&set)) {
    // The page's field is no option: what it takes is said without "--".
    return "the operators field" + problem->substr(problem->find(" takes"));
  }
  options.operators = std::get<OperatorSet>(std::move(set));
  return "";
}

// A first line that looks like a header means that the database has no query line. The line is
// copied into a string because it is only a view, and `source` and `file` end with the call.
std::string Page::queryLine(const std::string& database) {
  TextSource source(database);
  Warnings unused;  // only line 1 is read
  const Database file(source, unused);
  const std::string_view line = file.getQueryLine();
  return looksLikeHeader(line) ? "" : std::string(line);
}

std::string Page::resultText(std::size_t step, const std::string& format) const {
  const std::optional<Format> named = formatNamed(format);
  // The index is tested before the entry is read. A step that does not exist, a step without a
  // result and an unknown format all give an empty text.
  if (step >= kept.results.size() || !kept.results[step] || !named) {
    return "";
  }
  return relationText(*kept.results[step], *named);
}

namespace {

// The first rows of `relation` at `positions`, each a list of its fields.
std::string rowListJson(const Relation& relation, const std::vector<std::uint32_t>& positions) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t at = 0; at < std::min(ROWS_DRAWN, positions.size()); ++at) {
    std::vector<std::string>& fields = rows.emplace_back();
    for (std::size_t column = 0; column < relation.getM(); ++column) {
      fields.emplace_back(relation.field(positions[at], column));
    }
  }
  return rowsJson(rows);
}

// A counterexample database's relations, and each query's result on it.
std::string counterexampleJson(const Counterexample& found, std::string_view model,
                               std::string_view answer, const Options& options) {
  // A separate engine, so that the queries see only the relations of the counterexample and not
  // those of the full database.
  Engine engine;
  Warnings unused;  // the relations were read once already
  engine.loadText(found.database, unused, options.limits);
  const Evaluation expected = engine.evaluate(model, options);
  const Evaluation actual = engine.evaluate(answer, options);
  return Json('{')
      .string("database", found.database)
      .field("expected", optionalRelationJson(expected.result))
      .field("actual", optionalRelationJson(actual.result))
      .done();
}

// One query of a comparison, read as Run reads a statement: its lines
// joined by a blank.
struct ComparedQuery {
  std::string_view role;  // "model" or "answer"
  ReadStatements read;
  RunView view;
  // Empty until compareQueries has evaluated the query, which also fills `view`; the marks are
  // therefore asked for only after that.
  std::optional<Evaluation> evaluation;

  ComparedQuery(std::string_view role, const std::string& text)
      : role(role), read(readStatements(text)) {}

  // Why it cannot be compared (or, as `done` says, translated), if it
  // cannot: it is no one query.
  std::optional<std::string> problem(std::string_view done = "compared") const {
    // Tested first because the next condition reads the first statement, which an empty list does
    // not have.
    if (read.all.empty()) {
      return "the " + std::string(role) + " is empty: write a query";
    }
    if (read.all.size() > 1 || Session::kindOf(read.all.front().text) != Session::Kind::Query) {
      return "the " + std::string(role) + " is " + std::string(done) +
             " as one query: write it without named steps or commands";
    }
    return std::nullopt;
  }
  // This and `marks` take the first statement unchecked, so they may be called only once `problem`
  // has found nothing.
  const std::string& query() const { return read.all.front().text; }
  std::string marks() const {
    return marksJson(view.marks, Placement(read.all.front(), read.lineStarts));
  }
};

}  // namespace

std::string Page::sql(const std::string& database, const std::string& statements,
                      const std::string& label) {
  Json report('{');
  const ComparedQuery query("query", statements);
  if (const std::optional<std::string> problem = query.problem("written as SQL")) {
    return report.string("state", "error").string("text", describe(Error(*problem))).done();
  }
  try {
    Engine engine;
    Warnings warnings;
    try {
      engine.loadText(database, warnings, options.limits);
    } catch (const Error& error) {
      // Puts the database's label before a loading error, which tells it apart from an error in
      // the query; the outer handler then reports either kind.
      throw Error(label + ": " + error.what());
    }
    return report.string("state", "ok").string("text", sqlScript(engine, query.query())).done();
  } catch (const std::exception& error) {
    return report.string("state", "error")
        .string("text", describe(Error(error.what()), query.query()))
        .done();
  }
}

std::string Page::compare(const std::string& database, const std::string& model,
                          const std::string& answer, const std::string& label) {
  // Only the counterexample is dropped: the results of the last run can still be downloaded after
  // a comparison.
  kept.counterexample.clear();
  try {
    return compareQueries(database, model, answer, label);
  } catch (const std::exception& error) {
    // Starts a new object, because the report being built in compareQueries is lost with the
    // exception.
    return Json('{').string("state", "error").string("text", describe(Error(error.what()))).done();
  }
}

std::string Page::compareQueries(const std::string& database, const std::string& modelText,
                                 const std::string& answerText, const std::string& label) {
  Json report('{');
  ComparedQuery model("model answer", modelText);
  ComparedQuery answer("answer", answerText);
  // The model is checked first and the first problem ends the comparison, before the database is
  // loaded.
  for (const ComparedQuery* query : {&model, &answer}) {
    if (const std::optional<std::string> problem = query->problem()) {
      return report.string("state", "error").string("text", describe(Error(*problem))).done();
    }
  }
  Engine engine;
  Warnings warnings;
  try {
    engine.loadText(database, warnings, options.limits);
  } catch (const Error& error) {
    return report.string("state", "error")
        .string("text", describe(Error(label + ": " + error.what())))
        .done();
  }
  std::string text =
      warnings.all().empty() ? "" : "raeval: " + label + ":\n" + describeAll(warnings, {});
  // Both queries are evaluated even if the first one fails, so the text and the marks cover the
  // mistakes in both. A failure arrives inside the evaluation and is prefixed with the role to
  // show whose it is.
  for (ComparedQuery* query : {&model, &answer}) {
    query->evaluation = engine.evaluate(query->query(), options, &query->view);
    const Evaluation& evaluation = *query->evaluation;
    text += evaluation.output;
    if (evaluation.failure) {
      text += describe(evaluation.failure->in(query->query(), std::string(query->role) + ": "),
                       query->query());
    }
    text += evaluation.warnings;
  }
  const Evaluation& expected = *model.evaluation;
  const Evaluation& actual = *answer.evaluation;
  // Written before the outcome is known, so that the error, same and differ reports below all
  // carry the marks and whatever results there are.
  report.field("modelMarks", model.marks())
      .field("answerMarks", answer.marks())
      .field("expected", optionalRelationJson(expected.result))
      .field("actual", optionalRelationJson(actual.result));
  // Has to come before the comparison, which dereferences both results and counts on their being
  // there when neither query failed.
  if (expected.failure || actual.failure) {
    return report.string("state", "error").string("text", text).done();
  }
  const Difference difference = differenceOf(*expected.result, *actual.result, Matching{});
  if (difference.none()) {
    text += label + ": same (" + counted(expected.result->getN(), "row") + ")\n";
    return report.string("state", "same").string("text", text).done();
  }
  text += differHeading(label, "the model answer", "the answer") +
          differenceLines(difference, *expected.result, *actual.result);
  const Counterexample found =
      findCounterexample({"the model answer", model.query()}, {"the answer", answer.query()},
                         engine, namedByEither(expected, actual), Matching{}, options, false);
  text += found.report;
  // Copied rather than moved, because counterexampleJson still reads `found` below.
  kept.counterexample = found.database;
  // Missing rows are positions in the expected result and extra rows positions in the actual one;
  // swapping the relations would show the wrong rows. With 1500 missing rows, `missing` lists 1000
  // and `missingCount` says 1500.
  return report.string("state", "differ")
      .string("text", text)
      .boolean("columnsDiffer", difference.columns)
      .field("missing", rowListJson(*expected.result, difference.onlyExpected))
      .number("missingCount", difference.onlyExpected.size())
      .field("extra", rowListJson(*actual.result, difference.onlyActual))
      .number("extraCount", difference.onlyActual.size())
      .field("counterexample", counterexampleJson(found, model.query(), answer.query(), options))
      .done();
}

// Needs no Page, so the load here does not use the limits set on one. After a failed load the
// relations are whatever the engine holds at that point.
std::string Page::words(const std::string& database) {
  Engine engine;
  Warnings unused;  // a run tells them
  try {
    engine.loadText(database, unused);
  } catch (const Error&) {
    // A database being edited is often malformed for a moment: the keywords
    // still complete.
  }
  const auto keywords = [](const std::vector<std::string_view>& words) {
    // The keyword lists are views, while stringsJson takes strings, so the range constructor makes
    // a string of each.
    return stringsJson({words.begin(), words.end()});
  };
  Json relations('[');
  for (const auto& [name, relation] : engine.relations()) {
    relations.item(Json('{')
                       .string("name", name)
                       .field("columns", stringsJson(namesOf(relation.getColumns())))
                       .done());
  }
  return Json('{')
      .field("operators", keywords(operatorKeywords()))
      .field("connectives", keywords(connectiveKeywords()))
      .field("comparisons", keywords(comparisonKeywords()))
      .field("relations", relations.done())
      .done();
}

// Works without a Page and so leaves alone what one keeps for download. The values must follow the
// order of FileRun's fields: the last three are all texts, and a swap among them would still
// compile.
FileRun runFile(const std::string& database, const Options& options) {
  const RunResult result = raeval::run(database, options);
  return {result.status, result.output, result.diagnostics, result.result};
}

}  // namespace raeval::web
