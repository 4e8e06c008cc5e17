#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/Database.h"

namespace raeval {

// How deep operators, and connectives within one condition, may nest. Each
// level costs stack while the query is parsed, evaluated and released, so
// the limit keeps any query line from overflowing it.
inline constexpr int MAX_NESTING = 1000;

// What parsing one query line needs: the database that relation names are
// looked up in, the line itself, and the text for standard output. Every text
// handed to create, condCreate and compCreate is a view into the line, which
// outlives the expression tree, so an error can point at its place.
class ParseContext {
 public:
  // Standard output goes to `output`, so that it is there whatever stops
  // the run.
  ParseContext(Database& database, std::string_view queryLine, std::string& output);

  Database& getDatabase() const { return database; }

  // The offset in `text` of its first comma that is read at parenthesis
  // depth 0, the depth counted from the start of `text` (it may go below 0
  // and then stays there); npos when there is none. Answered from an index
  // of the whole line, so a deep query is not rescanned at every level.
  std::size_t topLevelComma(std::string_view text) const;

  // Splits `text` at its one top-level comma into two trimmed pieces; an
  // Error with `problem` when it has none or more than one.
  std::pair<std::string_view, std::string_view> splitInTwo(std::string_view text,
                                                           const std::string& problem) const;

  // Splits `text` at its first top-level comma into the trimmed operand
  // before it and all that follows it; an Error with `problem` when it has
  // none.
  std::pair<std::string_view, std::string_view> splitAtFirst(std::string_view text,
                                                             const std::string& problem) const;

  // Adds a line to standard output.
  void print(std::string_view line);

  // Counts one level of nesting while it lives; an Error at `where` when the
  // count passes MAX_NESTING.
  class Level {
   public:
    Level(int& depth, std::string_view where);
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    ~Level() { --depth; }

   private:
    int& depth;
  };
  [[nodiscard]] Level enterExpression(std::string_view where) { return {expressionDepth, where}; }
  [[nodiscard]] Level enterCondition(std::string_view where) { return {conditionDepth, where}; }

 private:
  std::size_t offsetOf(std::string_view text) const;

  Database& database;
  std::string_view line;
  // depthBefore[i] is the parenthesis depth after reading line[0, i).
  std::vector<int> depthBefore;
  // Every comma of the line as (depthBefore, offset), sorted.
  std::vector<std::pair<int, std::size_t>> commas;
  std::string& output;
  int expressionDepth = 0;
  int conditionDepth = 0;
};

}  // namespace raeval
