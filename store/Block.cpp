/*
 * Indexes the lines of a relation's data text and cuts fields out on demand, as views into that
 * text. The constructor records where lines start, and lineText takes the span between two
 * neighbouring offsets. Block::field rescans its line on every call, while a Cursor stays on one
 * line and remembers the commas it has passed.
 */
#include "store/Block.h"

#include <cstring>
#include <limits>

#include "store/Error.h"
#include "store/Text.h"

namespace raeval {

Block::Block(Columns columns, Source::Held rows) : columns(std::move(columns)), rows(rows) {
  const std::string_view text = this->rows.text;
  if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
    throw Error("a relation's data lines hold more than 4 GiB");
  }
  starts.push_back(0);
  if (text.empty()) {
    return;
  }
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* at = begin;
       (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at))));
       ++at) {
    starts.push_back(static_cast<std::uint32_t>(at + 1 - begin));
  }
  // Closes the last line when it has no line feed, so that line i always spans starts[i] to
  // starts[i + 1]. "a\nb" gives 0, 2, 3 and "a\n" gives 0, 2.
  if (starts.back() != text.size()) {
    starts.push_back(static_cast<std::uint32_t>(text.size()));
  }
}

std::string_view Block::lineText(std::size_t line) const {
  std::string_view text = rows.text.substr(starts[line], starts[line + 1] - starts[line]);
  // A carriage return belongs to the line end only when a line feed follows.
  if (text.ends_with('\n')) {
    text.remove_suffix(text.ends_with("\r\n") ? 2 : 1);
  }
  return text;
}

std::string_view Block::field(std::size_t line, std::size_t column) const {
  const std::string_view text = trim(lineText(line));
  std::size_t start = 0;
  for (std::size_t k = 0; k < column; ++k) {
    const std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      return {};
    }
    start = comma + 1;
  }
  // Without a further comma the length is npos - start, which substr cuts to the rest of the line.
  return trim(text.substr(start, text.find(',', start) - start));
}

Block::Cursor::Cursor(const Block& block, std::size_t line) : text(trim(block.lineText(line))) {
}

std::string_view Block::Cursor::operator[](std::size_t column) {
  // Scans just as far as the column asked for; npos in next means the line has no more fields.
  while (found <= column && next != std::string_view::npos) {
    const std::size_t comma = text.find(',', next);
    starts[found] = static_cast<std::uint32_t>(next);
    ends[found] = static_cast<std::uint32_t>(comma == std::string_view::npos ? text.size() : comma);
    next = comma == std::string_view::npos ? comma : comma + 1;
    ++found;
  }
  if (column >= found) {
    return {};
  }
  return trim(text.substr(starts[column], ends[column] - starts[column]));
}

}  // namespace raeval
