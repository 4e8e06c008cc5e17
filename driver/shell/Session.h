#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/Engine.h"
#include "driver/Run.h"
#include "store/files/FileAccess.h"
#include "store/files/Source.h"
#include "store/files/Writers.h"

namespace raeval {

// Lines gathered into statements as the shell reads them, and the page too:
// a statement goes on over lines while a parenthesis is open, its lines
// joined by a blank so that the parser, and its errors, see one line. A
// blank line or a command ends a statement left open, which is run as it
// stands, so that its error points at the "(" never closed rather than
// swallowing the statements that follow.
// A line begun with "#" outside a statement is a comment.
class StatementReader {
 public:
  struct Statement {
    std::string text;
    bool whole = true;          // its parentheses closed, not ended by what followed
    std::size_t firstLine = 0;  // of the lines read, counted from 0
    // Where each of the lines it was read from begins in `text`.
    std::vector<std::size_t> lineStarts;
  };

  // The statements that `line`, the next line read, ends, in order; blank
  // statements are none.
  std::vector<Statement> add(std::string_view line);
  // The statement left open when the input ends, if any.
  std::optional<Statement> finish();
  // Whether a statement is open, so that the next line continues it.
  bool open() const { return !pending.text.empty(); }
  // Forgets the statement open (Ctrl-C while typing it).
  void abandon() { pending = {}; }

 private:
  // The statement open, ended as it stands.
  std::optional<Statement> take(bool whole);

  Statement pending;
  std::size_t linesRead = 0;
};

// The state of a shell session and the statements it runs: the relations
// held, the format results are shown in, and the last query that
// succeeded. Results and the unknown-comparison lines go to `out`; errors,
// warnings and notes to `err`, as the program prints them.
class Session {
 public:
  // \read and \save go through `files`; none refuses them (see
  // refuseFiles).
  Session(Sink out, Sink err, Options options, FileAccess* files);

  // Holds the relations of the database file at `path`, noting each that
  // replaces one held. An Error when the file cannot be read.
  void read(const std::string& path);
  // The same for a database text; `label` names it in messages.
  void load(std::string text, const std::string& label);

  // Whether `text` is a whole statement, its parentheses all closed: a
  // statement continues on the next line until they are.
  static bool isWhole(std::string_view text);

  // What a statement is: a command begins with "\\", NAME = QUERY has its
  // "=" before any parenthesis, and anything else is a query.
  enum class Kind { Query, Assignment, Command };
  static Kind kindOf(std::string_view statement);
  // The NAME of NAME = QUERY; empty for another kind of statement.
  static std::string_view nameOf(std::string_view statement);

  // Why the commands that read or write files (\\read, \\save) are
  // refused in a session of no files: for a front end that has none.
  void refuseFiles(std::string why) { noFiles = std::move(why); }

  // Runs one statement: a query, NAME = QUERY, or a command (\d, \explain,
  // ...). False when it failed; the session goes on whatever happens. A
  // query's evaluation fills `view`, when given, for a front end, its marks
  // placed in `statement`; its result is then not printed.
  bool run(std::string_view statement, RunView* view = nullptr);

  // After \q.
  bool ended() const { return quit; }

  // What a word being typed may complete to: the keywords, the names of the
  // relations held and of their columns.
  std::vector<std::string> words() const;

  // The commands, for \help and the manual.
  static const std::string_view HELP;

 private:
  bool query(std::string_view text, RunView* view);
  bool assign(std::string_view name, std::string_view text, RunView* view);
  bool command(std::string_view name, std::string_view argument, RunView* view);
  bool describeRelations(std::string_view name);
  bool explain(std::string_view text, RunView* view);
  bool save(const std::string& path, bool overDatabase);
  // Evaluates `text`, printing what it prints; the result when it succeeds.
  std::optional<Relation> evaluate(std::string_view text, RunView* view, bool explained = false);
  // After `text` failed: notes a name it misses that a rename of an earlier
  // statement gave, as if that statement had kept its result.
  void noteRenamedBefore(std::string_view text, const Evaluation& evaluation);
  void hold(std::string name, Relation relation);

  Sink out;
  Sink err;
  Options options;
  Engine engine;
  Format format = Format::Table;
  const char* statementStart = nullptr;  // of the statement being run, where marks are placed
  std::optional<std::string> lastQuery;  // of the last statement that succeeded
  std::vector<std::string> evaluated;    // the queries with a rename that succeeded
  std::vector<std::string> databases;    // the paths read, which \save keeps from
  FileAccess* files;                     // none: \read and \save are refused
  std::string noFiles = "this session reads and writes no files";  // why
  bool quit = false;
};

}  // namespace raeval
