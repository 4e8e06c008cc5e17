#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "store/Relation.h"

namespace raeval {

// Cuts the line that starts at `position` out of `text` and moves `position`
// past its line end. A line ends at a line feed, and a carriage return just
// before it belongs to the line end; the last line needs no line feed.
std::string_view nextLine(std::string_view text, std::size_t& position);

// The database text: the query line, then relation blocks. It is read once,
// and every relation looked up is cut out of it: the fields of every relation
// of a run are views into this text, so it must outlive them all.
class Database {
 public:
  explicit Database(std::string_view text);

  std::string_view getQueryLine() const { return queryLine; }

  // The relation whose header line begins with `name` followed by "(", the
  // first such line after the query line; none when no line does.
  std::optional<Relation> load(std::string_view name) const;

 private:
  std::size_t lineNumberAt(std::size_t offset) const;
  Columns readHeader(std::string_view name, std::string_view header, std::size_t offset) const;

  std::string_view text;
  std::string_view queryLine;
  std::size_t blocksStart = 0;
};

// The result file's text: the database text line by line, each line ended by
// a line feed, then an empty line, the result block and an empty line.
std::string resultText(std::string_view databaseText, const Relation& result);

}  // namespace raeval
