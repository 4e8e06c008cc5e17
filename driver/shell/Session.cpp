/*
 * Joins input lines into statements and runs them one at a time against an engine that holds the
 * session's relations. StatementReader gathers lines until the text is whole; Session::run then
 * sorts a statement into command, assignment or query. Queries, assignments and \explain all go
 * through evaluate, which writes the output and diagnostics and remembers the last query that
 * succeeded, for \save to write as a first line. Reading a database file adds its relations to the
 * same engine and its path to the list that \save checks before writing. Problems in a statement
 * are reported through the err sink and a false return, so the session can go on.
 */
#include "driver/shell/Session.h"

#include <algorithm>
#include <set>
#include <utility>

#include "conditions/Comparison.h"
#include "conditions/Condition.h"
#include "driver/Create.h"
#include "driver/Identity.h"
#include "driver/QueryLine.h"
#include "store/files/DataLines.h"
#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"
#include "store/table/Text.h"

namespace raeval {

const std::string_view Session::HELP =
    "Statements (a statement goes on over lines while a parenthesis is open):\n"
    "  QUERY            evaluate it and show the result\n"
    "  NAME = QUERY     evaluate it and keep the result as relation NAME\n"
    "  \\d               list the relations: name, columns, rows\n"
    "  \\d NAME          show relation NAME and its first rows\n"
    "  \\explain QUERY   show each step of the query's evaluation\n"
    "  \\format FORMAT   show results as table, db, csv, tsv, json, markdown or latex\n"
    "  \\save FILE       write a database file of the relations held, its first\n"
    "                   line the last query that succeeded; not over a database\n"
    "                   the session read (\\save! FILE writes over it)\n"
    "  \\read FILE       hold the relations of a database file too\n"
    "  \\help            show this text\n"
    "  \\q               end the session (so does Ctrl-D)\n";

namespace {

// Rows \d NAME shows.
constexpr std::size_t ROWS_SHOWN = 10;

// A relation's name: what a header line or NAME = QUERY may give.
bool isRelationName(std::string_view name) {
  // The characters refused separate or open other things in a statement, so a name holding one
  // could not be told from the text around it: "R2" passes, "R 2" and the empty name do not.
  return !name.empty() && name.find_first_of(" ,()=\\\t") == std::string_view::npos;
}

}  // namespace

// A null `files` is allowed: queries and the other commands still work, and only reading and
// saving files are refused.
Session::Session(Sink out, Sink err, Options options, FileAccess* files)
    : out(std::move(out)), err(std::move(err)), options(std::move(options)), files(files) {
}

// Returns the statements this line ended, in order. There may be two: with "join(R," pending, the
// line "\d" first ends that statement as not whole, then is itself returned as whole. A blank line
// ends an open statement in the same way but adds none of its own.
std::vector<StatementReader::Statement> StatementReader::add(std::string_view line) {
  std::vector<Statement> ended;
  const std::string_view text = trim(line);
  // A script is a file people comment: a line begun with "#" outside a
  // statement is a comment.
  if (!open() && text.starts_with('#')) {
    // Comment lines are counted too, so that the firstLine of a later statement still matches its
    // place in the input.
    ++linesRead;
    return ended;
  }
  if (open() && (text.empty() || text.starts_with('\\'))) {
    if (std::optional<Statement> left = take(false)) {
      ended.push_back(*std::move(left));
    }
  }
  if (open()) {
    // The space stands for the line break, so that words on either side of it do not run together.
    pending.text += ' ';
  } else {
    // Taken before the count goes up, so it is the number of lines read before the statement's
    // first one.
    pending.firstLine = linesRead;
  }
  ++linesRead;
  // Recorded after the joining space and before the line is added, so that each entry is the
  // offset of its line's first character: "join(R," followed by "S)" gives 0 and 8. The line is
  // added untrimmed, which keeps columns within it true.
  pending.lineStarts.push_back(pending.text.size());
  pending.text += line;
  if (Session::isWhole(pending.text)) {
    if (std::optional<Statement> statement = take(true)) {
      ended.push_back(*std::move(statement));
    }
  }
  return ended;
}

// For the end of the input: what is still pending comes back marked as not whole, or nothing if no
// text is left.
std::optional<StatementReader::Statement> StatementReader::finish() {
  return take(false);
}

// Empties `pending` whatever the outcome, so the next line starts afresh. Text that is only blank
// is dropped here, which is how empty lines between statements vanish.
std::optional<StatementReader::Statement> StatementReader::take(bool whole) {
  Statement statement = std::exchange(pending, {});
  if (trim(std::string_view(statement.text)).empty()) {
    return std::nullopt;
  }
  statement.whole = whole;
  return statement;
}

void Session::read(const std::string& path) {
  if (files == nullptr) {
    throw Error(noFiles);
  }
  std::string text = files->read(path, "database file");
  // A database's line 1 is a query or a relation's header line; a named
  // step or a command there is a script's.
  const std::string_view first = std::string_view(text).substr(0, text.find('\n'));
  // A first line "S = project(R, a)" is an assignment and is refused; a header line such as "R(a
  // int)" has no "=" before its parenthesis and passes as a query. `first` points into `text`, so
  // it must not be used once the text is moved into load.
  if (kindOf(first) != Kind::Query) {
    throw Error(quote(path) +
                " holds statements, not relations: a script is read from standard "
                "input, raeval shell DATABASE < " +
                path);
  }
  load(std::move(text), path);
  // Comes after load, so that a file whose loading throws is not counted as a database the session
  // read.
  databases.push_back(path);
}

void Session::load(std::string text, const std::string& label) {
  // The names are copied before loading, because afterwards a relation just loaded could not be
  // told from one held earlier.
  const std::set<std::string> before = [&] {
    std::set<std::string> names;
    for (const auto& [name, relation] : engine.relations()) {
      names.insert(name);
    }
    return names;
  }();
  Warnings warnings;
  const std::vector<std::string> loaded =
      engine.loadText(std::move(text), warnings, options.limits);
  if (options.warnings && !warnings.all().empty()) {
    err("raeval: " + label + ":\n" + describeAll(warnings, {}));
  }
  for (const std::string& name : loaded) {
    if (before.contains(name)) {
      err("raeval: note: relation " + quote(name) + " of " + quote(label) +
          " replaces the one held before\n");
    }
  }
}

bool Session::isWhole(std::string_view text) {
  // A count below zero is whole as well: with a closing parenthesis too many, waiting for more
  // lines would not help, so the statement goes on to be run and reported.
  return openedIn(text) <= 0;
}

Session::Kind Session::kindOf(std::string_view statement) {
  statement = trim(statement);
  if (statement.starts_with('\\')) {
    return Kind::Command;
  }
  const std::size_t equals = statement.find('=');
  // Only an "=" ahead of the first parenthesis assigns: "S = select(R, a = 1)" is an assignment,
  // while "select(R, a = 1)" is a query. Without a parenthesis find gives npos, which is greater
  // than any position, so "S = R" is an assignment too.
  return equals != std::string_view::npos && statement.find('(') > equals ? Kind::Assignment
                                                                          : Kind::Query;
}

// Gives whatever stands before the first "=", unchecked: it may be empty or no valid name, which
// assign tests. For a query or a command it is empty.
std::string_view Session::nameOf(std::string_view statement) {
  statement = trim(statement);
  return kindOf(statement) == Kind::Assignment ? trim(statement.substr(0, statement.find('=')))
                                               : std::string_view();
}

bool Session::run(std::string_view statement, RunView* view) {
  // Kept before trimming, so that offsets computed from it count the leading blanks of the
  // statement as the caller passed it.
  statementStart = statement.data();
  statement = trim(statement);
  if (statement.empty()) {
    return true;
  }
  const Kind kind = kindOf(statement);
  if (kind == Kind::Command) {
    // For "\d R" the blank is at 2, so the name is the one character after the backslash, "d", and
    // the argument is "R".
    const std::size_t blank = statement.find(' ');
    return command(
        statement.substr(1, blank == std::string_view::npos ? blank : blank - 1),
        blank == std::string_view::npos ? std::string_view() : trim(statement.substr(blank)), view);
  }
  if (kind == Kind::Assignment) {
    return assign(nameOf(statement), trim(statement.substr(statement.find('=') + 1)), view);
  }
  return query(statement, view);
}

// Returns nothing when the query fails, with the reason already written to err, so callers need
// not report it again. `text` must be a view into the statement given to run, as the marks are
// shifted by the distance between the two.
std::optional<Relation> Session::evaluate(std::string_view text, RunView* view, bool explained) {
  // Must come before the general test for no relation held, which would also match here but lets
  // the session go on.
  if (engine.relations().empty() && looksLikeHeader(text)) {
    // A database file given as the shell's input: each of its lines would
    // fail alike.
    err("raeval: error: this statement is a relation's header line: the shell reads statements, "
        "and a database file is given as raeval shell DATABASE or read with \\read FILE; the "
        "session ends here\n");
    quit = true;
    return std::nullopt;
  }
  if (engine.relations().empty()) {
    err("raeval: error: no relation is held, so no query can be evaluated: give a database file, "
        "raeval shell DATABASE, or read one with \\read FILE\n");
    return std::nullopt;
  }
  // Changed in a copy, so that explaining one query does not turn it on for the next.
  Options asked = options;
  asked.explain = explained;
  Evaluation evaluation = engine.evaluate(text, asked, view);
  if (view != nullptr) {
    // The query is a part of the statement: after "NAME =" or "\\explain".
    for (Mark& mark : view->marks) {
      // In "S = project(R, a)" the query starts at 4, so a mark on R, at 8 within the query, moves
      // to 12.
      mark.offset += static_cast<std::size_t>(text.data() - statementStart);
    }
  }
  out(evaluation.output);
  err(evaluation.diagnostics);
  if (!evaluation.result) {
    noteRenamedBefore(text, evaluation);
    return std::nullopt;
  }
  // Only the query is kept, without "NAME =", so that a saved file's first line passes the check
  // in read. It is a copy because `text` is a view of the caller's characters.
  lastQuery = std::string(text);
  // A cheap filter on what is stored: noteRenamedBefore looks only for results of a rename, and
  // isRenameResult makes the real decision there.
  if (text.find("rename") != std::string_view::npos) {
    evaluated.emplace_back(text);
  }
  return std::move(evaluation.result);
}

void Session::noteRenamedBefore(std::string_view text, const Evaluation& evaluation) {
  if (!evaluation.failure || evaluation.failure->kind != Failure::Kind::Query ||
      !evaluation.failure->pointed) {
    return;
  }
  // The failure's offset and length count within `text`, the query alone, not within the whole
  // statement.
  const std::string_view name = text.substr(evaluation.failure->offset, evaluation.failure->length);
  for (const std::string& earlier : evaluated) {
    if (isRenameResult(name, earlier)) {
      err("raeval: note: " + quote(name) +
          " is the name a rename of an earlier statement gave its result, which that statement "
          "showed and kept under no name: keep it as a step, " +
          std::string(name) + " = " + earlier + "\n");
      // One note is enough: the earliest statement that matches is the one suggested.
      return;
    }
  }
}

bool Session::query(std::string_view text, RunView* view) {
  if (text == "quit" || text == "exit") {
    err("raeval: error: " + quote(text) +
        " is no statement: \\q ends the session (so does "
        "Ctrl-D)\n");
    return false;
  }
  // NAME <- QUERY, as R and some courses write an assignment.
  if (const std::size_t arrow = text.find("<-"); arrow != std::string_view::npos &&
                                                 arrow < text.find('(') &&
                                                 isRelationName(trim(text.substr(0, arrow)))) {
    // Reached only when the arrow comes before the first parenthesis and a usable name stands to
    // its left, so "select(R, a <-1)", a comparison with a negative number, is still evaluated.
    err("raeval: error: NAME = QUERY is written with \"=\": " +
        std::string(trim(text.substr(0, arrow))) + " = " +
        std::string(trim(text.substr(arrow + 2))) + "\n");
    return false;
  }
  const std::optional<Relation> result = evaluate(text, view);
  // A front end that asked for a view draws the result itself.
  if (result && view == nullptr) {
    out(relationText(*result, format));
  }
  return result.has_value();
}

// The name is checked before anything is evaluated, and the result is held only at the end, so a
// failed assignment leaves the relations as they were. "S = project(S, a)" therefore reads the old
// S.
bool Session::assign(std::string_view name, std::string_view text, RunView* view) {
  if (name.empty()) {
    err("raeval: error: NAME = QUERY needs the name before \"=\"\n");
    return false;
  }
  // := and == as other languages write an assignment.
  if (name.ends_with(':') || text.starts_with('=')) {
    // The suggestion strips the extra signs: "S := R" arrives as "S :" and "R", "S == R" as "S"
    // and "= R", and both are shown as "S = R". If nothing but signs is left on a side, that side
    // is shown empty.
    err("raeval: error: NAME = QUERY is written with one \"=\" alone: " +
        std::string(trim(name.substr(0, name.find_last_not_of(':') + 1))) + " = " +
        std::string(trim(text.substr(text.find_first_not_of('=') == std::string_view::npos
                                         ? text.size()
                                         : text.find_first_not_of('=')))) +
        "\n");
    return false;
  }
  if (!isRelationName(name)) {
    err(describe(Error("a relation's name holds no blank, comma, parenthesis or \"=\"", name),
                 name));
    return false;
  }
  std::optional<Relation> result = evaluate(text, view);
  if (!result) {
    return false;
  }
  // Has to be asked before hold, after which the name would be found every time.
  if (engine.relations().contains(name)) {
    err("raeval: note: " + quote(name) + " replaces the relation of that name held before\n");
  }
  // Written before hold, since the result is moved from there.
  out(std::string(name) + definitionsOf(result->getColumns()) + ": " +
      counted(result->getN(), "row") + "\n");
  engine.hold(std::string(name), *std::move(result));
  return true;
}

// `name` comes without its backslash. Returns whether the command succeeded, not whether the
// session ends, which `quit` tells.
bool Session::command(std::string_view name, std::string_view argument, RunView* view) {
  if (name == "q") {
    // Something after \q was meant for something: the session goes on.
    if (!argument.empty()) {
      err("raeval: error: \\q takes nothing after it, and the session goes on; \\q alone ends "
          "it\n");
      return false;
    }
    quit = true;
    return true;
  }
  if (name == "help") {
    out(HELP);
    return true;
  }
  if (name == "d") {
    return describeRelations(argument);
  }
  if (name == "explain") {
    return explain(argument, view);
  }
  if (name == "format") {
    const std::optional<Format> named = formatNamed(argument);
    if (!named) {
      err("raeval: error: \\format takes one of " + formatNames() + "\n");
      return false;
    }
    format = *named;
    return true;
  }
  const bool usesFiles = name == "save" || name == "save!" || name == "read";
  // Save uses `files` without testing it, so this check has to stay ahead of the call.
  if (usesFiles && files == nullptr) {
    err("raeval: error: " + noFiles + "\n");
    return false;
  }
  if (usesFiles && argument.empty()) {
    err("raeval: error: \\" + std::string(name) + " takes a file: \\" + std::string(name) +
        " FILE\n");
    return false;
  }
  // An Error from reading, loading or saving ends only this command: it becomes a message and the
  // session continues.
  try {
    if (name == "save" || name == "save!") {
      return save(std::string(argument), name == "save!");
    }
    if (name == "read") {
      read(std::string(argument));
      return true;
    }
  } catch (const Error& error) {
    err(describe(error));
    return false;
  }
  err("raeval: error: unknown command \\" + std::string(name) + "; \\help lists the commands\n");
  return false;
}

bool Session::describeRelations(std::string_view name) {
  const auto& held = engine.relations();
  if (name.empty()) {
    // Pointers give the table's callback access by row number without copying relations. They stay
    // good because nothing is added or replaced while the table is built.
    std::vector<const std::pair<const std::string, Relation>*> all;
    for (const auto& entry : held) {
      all.push_back(&entry);
    }
    out(alignedTable(
        {Column("name char(1)"), Column("columns char(1)"), Column("rows int")}, all.size(),
        [&](std::size_t row, std::size_t column) {
          const auto& [relationName, relation] = *all[row];
          return column == 0   ? printable(relationName)
                 : column == 1 ? definitionsOf(relation.getColumns())
                               : std::to_string(relation.getN());
        },
        0));
    return true;
  }
  const auto found = held.find(name);
  if (found == held.end()) {
    std::vector<std::string> names;
    for (const auto& [heldName, relation] : held) {
      names.push_back(heldName);
    }
    err("raeval: error: no relation " + quote(name) + " is held" + didYouMean(name, names) +
        "; \\d lists them\n");
    return false;
  }
  // A copy, because keepRows below cuts it down and the relation held must keep its rows.
  Relation first(found->second);
  std::vector<std::uint32_t> rows;
  // With 25 rows this keeps 0 to 9, and the heading says 25 rows, the first 10; with 10 or fewer,
  // every row is kept and the heading gives the count alone.
  for (std::uint32_t row = 0; row < std::min<std::size_t>(ROWS_SHOWN, first.getN()); ++row) {
    rows.push_back(row);
  }
  first.keepRows(rows);
  // The count is taken from the relation held, as `first` has already been cut.
  out(std::string(name) + definitionsOf(first.getColumns()) + ": " +
      counted(found->second.getN(), "row") +
      (found->second.getN() > ROWS_SHOWN ? ", the first " + std::to_string(ROWS_SHOWN) : "") +
      "\n" + relationText(first, Format::Table));
  return true;
}

bool Session::explain(std::string_view text, RunView* view) {
  if (text.empty()) {
    err("raeval: error: \\explain takes a query: \\explain project(R, a)\n");
    return false;
  }
  // The resulting relation is dropped, neither drawn nor held. A query explained with success
  // still becomes the last query, which \save writes.
  return evaluate(text, view, true).has_value();
}

bool Session::save(const std::string& path, bool overDatabase) {
  // As the program refuses a result file that is its database file.
  for (const std::string& database : databases) {
    if (!overDatabase && files->same(database, path)) {
      err("raeval: error: " + quote(path) + " is the database file " + quote(database) +
          " the session read: \\save! " + path + " writes over it\n");
      return false;
    }
  }
  // Only a warning: the file is written in the database format all the same.
  if (format != Format::Db && format != Format::Table) {
    err("raeval: warning: \\save writes a database file, whatever \\format says\n");
  }
  if (!lastQuery) {
    err("raeval: error: no query has succeeded yet: the saved file's first line would have "
        "none\n");
    return false;
  }
  // The query goes first and each relation follows in database format, ended by an extra line
  // break. The text is complete before the single write.
  std::string text = *lastQuery + "\n";
  for (const auto& [name, relation] : engine.relations()) {
    text += relationText(relation, Format::Db) + "\n";
  }
  files->write(path, text);
  return true;
}

// Built anew at each call, so that it follows the relations held at that moment. The set sorts the
// words and offers a column name shared by several relations once.
std::vector<std::string> Session::words() const {
  std::set<std::string> words;
  for (const auto& keywords : {operatorKeywords(), connectiveKeywords(), comparisonKeywords()}) {
    words.insert(keywords.begin(), keywords.end());
  }
  for (const auto& [name, relation] : engine.relations()) {
    words.insert(name);
    for (const Column& column : relation.getColumns()) {
      words.insert(column.getName());
    }
  }
  return {words.begin(), words.end()};
}

}  // namespace raeval
