#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/Engine.h"
#include "driver/Run.h"
#include "store/files/Source.h"
#include "store/files/Writers.h"

namespace raeval {

// The state of a shell session and the statements it runs: the relations
// held, the format results are shown in, and the last query that
// succeeded. Results and the unknown-comparison lines go to `out`; errors,
// warnings and notes to `err`, as the program prints them.
class Session {
 public:
  Session(Sink out, Sink err, Options options);

  // Holds the relations of the database file at `path`, noting each that
  // replaces one held. An Error when the file cannot be read.
  void read(const std::string& path);

  // Whether `text` is a whole statement, its parentheses all closed: a
  // statement continues on the next line until they are.
  static bool isWhole(std::string_view text);

  // Runs one statement: a query, NAME = QUERY, or a command (\d, \explain,
  // ...). False when it failed; the session goes on whatever happens.
  bool run(std::string_view statement);

  // After \q.
  bool ended() const { return quit; }

  // What a word being typed may complete to: the keywords, the names of the
  // relations held and of their columns.
  std::vector<std::string> words() const;

  // The commands, for \help and the manual.
  static const std::string_view HELP;

 private:
  bool query(std::string_view text);
  bool assign(std::string_view name, std::string_view text);
  bool command(std::string_view name, std::string_view argument);
  bool describeRelations(std::string_view name);
  bool explain(std::string_view text);
  bool save(const std::string& path);
  // Evaluates `text`, printing what it prints; the result when it succeeds.
  std::optional<Relation> evaluate(std::string_view text, bool explained = false);
  void hold(std::string name, Relation relation);

  Sink out;
  Sink err;
  Options options;
  Engine engine;
  Format format = Format::Table;
  std::optional<std::string> lastQuery;  // of the last statement that succeeded
  bool quit = false;
};

}  // namespace raeval
