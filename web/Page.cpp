#include "web/Page.h"

#include <algorithm>
#include <utility>

#include "conditions/Comparison.h"
#include "conditions/Condition.h"
#include "driver/Create.h"
#include "driver/Engine.h"
#include "driver/diff/Compare.h"
#include "driver/diff/Counterexample.h"
#include "driver/shell/Session.h"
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
  std::string done() const { return text + close; }

 private:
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
  return "query";
}

// The statements of the text `statements`, and where each of its lines
// begins in it.
struct ReadStatements {
  std::vector<StatementReader::Statement> all;
  std::vector<std::size_t> lineStarts;
};

ReadStatements readStatements(std::string_view statements) {
  ReadStatements read;
  StatementReader reader;
  for (std::size_t start = 0; start <= statements.size();) {
    const std::size_t feed = std::min(statements.find('\n', start), statements.size());
    read.lineStarts.push_back(start);
    for (StatementReader::Statement& statement :
         reader.add(statements.substr(start, feed - start))) {
      read.all.push_back(std::move(statement));
    }
    start = feed + 1;
  }
  if (std::optional<StatementReader::Statement> rest = reader.finish()) {
    read.all.push_back(*std::move(rest));
  }
  return read;
}

// The database file the program runs for `query`: `database` with the
// query in place of its line 1's, the line's byte order mark and line end
// kept, so that a query left as it was runs the very file.
std::string fileWithQuery(std::string_view query, std::string_view database) {
  constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
  const std::size_t feed = database.find('\n');
  const std::string_view line = database.substr(0, feed);
  const std::string_view rest =
      feed == std::string_view::npos ? std::string_view() : database.substr(feed + 1);
  return std::string(line.starts_with(BYTE_ORDER_MARK) ? BYTE_ORDER_MARK : "") +
         std::string(query) + (line.ends_with('\r') ? "\r\n" : "\n") + std::string(rest);
}

// What a step printed, and what it showed.
struct Step {
  std::string out;
  std::string err;
  bool ok = false;
  RunView view;
};

std::string stepJson(const StatementReader::Statement& statement, const Step& step,
                     const std::vector<std::size_t>& lines) {
  const Placement placement(statement, lines);
  const Session::Kind kind = Session::kindOf(statement.text);
  const std::string_view text = trim(std::string_view(statement.text));
  const std::size_t equals = text.find('=');
  return Json('{')
      .number("start", placement.sourceOf(0))
      .number("length", placement.sourceOf(statement.text.size()) - placement.sourceOf(0))
      .string("text", statement.text)
      .string("kind", kindName(kind))
      .string("name", kind == Session::Kind::Assignment ? trim(text.substr(0, equals)) : "")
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

// Whether `statement` names a command that works on files, which the page
// has none of.
bool usesFiles(std::string_view statement) {
  statement = trim(statement);
  for (const std::string_view command : {"\\read", "\\save"}) {
    if (statement.starts_with(command) &&
        (statement.size() == command.size() || statement[command.size()] == ' ')) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string Page::run(const std::string& database, const std::string& statements,
                      const std::string& label) {
  kept = {};
  ReadStatements read = readStatements(statements);
  if (read.all.empty()) {
    // Nothing to run is a query line left empty, and the program says so.
    read.all.push_back({"", true, 0, {0}});
  }
  std::vector<Step> steps(read.all.size());
  std::string out;
  std::string err;
  int status = 0;
  const bool asFile =
      read.all.size() == 1 && Session::kindOf(read.all.front().text) == Session::Kind::Query;
  if (asFile) {
    Step& step = steps.front();
    const RunResult result =
        runWithView(fileWithQuery(read.all.front().text, database), Options{}, step.view);
    step.out = result.output;
    step.err = result.diagnostics;
    step.ok = !result.failed();
    out = step.out;
    err = step.err;
    status = result.status;
    kept.resultFile = result.result;
  } else {
    std::size_t current = 0;
    const auto into = [&](std::string Step::*part, std::string& whole) {
      return [&, part](std::string_view text) {
        whole += text;
        if (current < steps.size()) {
          (steps[current].*part) += text;
        }
      };
    };
    Session session(into(&Step::out, out), into(&Step::err, err), Options{});
    try {
      current = steps.size();  // what loading prints belongs to no step
      session.load(database, label);
      for (current = 0; current < steps.size() && !session.ended(); ++current) {
        Step& step = steps[current];
        if (usesFiles(read.all[current].text)) {
          step.err =
              "raeval: error: the page has no files: open a database with \"Open file...\", "
              "and save it or a result with the buttons that download them\n";
          err += step.err;
        } else {
          step.ok = session.run(read.all[current].text, &step.view);
        }
        status = step.ok ? status : 1;
      }
    } catch (const Error& error) {
      err += describe(error);
      status = 1;
    }
  }
  Json stepList('[');
  for (std::size_t index = 0; index < steps.size(); ++index) {
    stepList.item(stepJson(read.all[index], steps[index], read.lineStarts));
    kept.results.push_back(std::move(steps[index].view.result));
  }
  return Json('{')
      .string("mode", asFile ? "file" : "statements")
      .number("status", static_cast<std::size_t>(status))
      .string("stdout", out)
      .string("stderr", err)
      .field("steps", stepList.done())
      .done();
}

std::string Page::resultText(std::size_t step, const std::string& format) const {
  const std::optional<Format> named = formatNamed(format);
  if (step >= kept.results.size() || !kept.results[step] || !named) {
    return "";
  }
  return relationText(*kept.results[step], *named);
}

namespace {

// The rows of `relation` at `positions`, each a list of its fields.
std::string rowListJson(const Relation& relation, const std::vector<std::uint32_t>& positions) {
  std::vector<std::vector<std::string>> rows;
  for (const std::uint32_t position : positions) {
    std::vector<std::string>& fields = rows.emplace_back();
    for (std::size_t column = 0; column < relation.getM(); ++column) {
      fields.emplace_back(relation.field(position, column));
    }
  }
  return rowsJson(rows);
}

std::string marksOfQuery(const RunView& view, std::string_view query) {
  StatementReader::Statement whole{std::string(query), true, 0, {0}};
  const std::vector<std::size_t> lines{0};
  return marksJson(view.marks, Placement(whole, lines));
}

// A counterexample database's relations, and each query's result on it.
std::string counterexampleJson(const Counterexample& found, std::string_view model,
                               std::string_view answer) {
  Engine engine;
  Warnings unused;  // the relations were read once already
  engine.loadText(found.database, unused);
  const Evaluation expected = engine.evaluate(model);
  const Evaluation actual = engine.evaluate(answer);
  return Json('{')
      .string("database", found.database)
      .string("report", found.report)
      .field("expected", optionalRelationJson(expected.result))
      .field("actual", optionalRelationJson(actual.result))
      .done();
}

}  // namespace

std::string Page::compare(const std::string& database, const std::string& model,
                          const std::string& answer, const std::string& label) {
  kept.counterexample.clear();
  Json report('{');
  Engine engine;
  Warnings warnings;
  try {
    engine.loadText(database, warnings);
  } catch (const Error& error) {
    return report.string("state", "error")
        .string("text", describe(Error(label + ": " + error.what())))
        .done();
  }
  std::string text =
      warnings.all().empty() ? "" : "raeval: " + label + ":\n" + describeAll(warnings, {});
  RunView modelView;
  RunView answerView;
  const Evaluation expected = engine.evaluate(model, {}, &modelView);
  const Evaluation actual = engine.evaluate(answer, {}, &answerView);
  report.field("modelMarks", marksOfQuery(modelView, model))
      .field("answerMarks", marksOfQuery(answerView, answer))
      .field("expected", optionalRelationJson(expected.result))
      .field("actual", optionalRelationJson(actual.result));
  for (const auto& [name, query, evaluation] :
       {std::tuple{"model", &model, &expected}, std::tuple{"answer", &answer, &actual}}) {
    text += evaluation->output;
    if (evaluation->failure) {
      text += describe(evaluation->failure->in(*query, std::string(name) + ": "), *query);
    }
    text += evaluation->warnings;
  }
  if (expected.failure || actual.failure) {
    return report.string("state", "error").string("text", text).done();
  }
  const Difference difference = differenceOf(*expected.result, *actual.result, Matching{});
  if (difference.none()) {
    text += label + ": same (" + counted(expected.result->getN(), "row") + ")\n";
    return report.string("state", "same").string("text", text).done();
  }
  text += label + ": differ\n" + differenceLines(difference, *expected.result, *actual.result);
  const Counterexample found =
      findCounterexample({"model", model}, {"answer", answer}, engine,
                         namedByEither(expected, actual), Matching{}, Options{}, false);
  text += found.report;
  kept.counterexample = found.database;
  return report.string("state", "differ")
      .string("text", text)
      .boolean("columnsDiffer", difference.columns)
      .field("missing", rowListJson(*expected.result, difference.onlyExpected))
      .field("extra", rowListJson(*actual.result, difference.onlyActual))
      .field("counterexample", counterexampleJson(found, model, answer))
      .done();
}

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

FileRun runFile(const std::string& database, const Options& options) {
  const RunResult result = raeval::run(database, options);
  return {result.status, result.output, result.diagnostics, result.result};
}

}  // namespace raeval::web
