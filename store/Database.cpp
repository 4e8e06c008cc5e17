#include "store/Database.h"

#include <algorithm>

#include "store/Error.h"
#include "store/Limits.h"
#include "store/Text.h"

namespace raeval {

std::string_view nextLine(std::string_view text, std::size_t& position) {
  const std::size_t start = position;
  const std::size_t feed = text.find('\n', start);
  std::size_t end = feed;
  if (feed == std::string_view::npos) {
    end = text.size();
    position = text.size();
  } else {
    position = feed + 1;
    if (end > start && text[end - 1] == '\r') {
      --end;
    }
  }
  return text.substr(start, end - start);
}

Database::Database(std::string_view text) : text(text) {
  queryLine = nextLine(text, blocksStart);
}

std::size_t Database::lineNumberAt(std::size_t offset) const {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// The header is NAME, one character taken to be "(", the definitions
// separated by a comma and one more character taken to be a blank, and a last
// character taken to be ")". Neither of the characters taken is looked at.
Columns Database::readHeader(std::string_view name, std::string_view header,
                             std::size_t offset) const {
  Columns columns;
  const std::size_t closer = header.size() - 1;
  std::size_t start = name.size() + 1;
  while (true) {
    if (columns.size() == MAX_COLUMN) {
      throw Error("relation " + quote(name) + " has more than " + std::to_string(MAX_COLUMN) +
                  " columns (line " + std::to_string(lineNumberAt(offset)) + ")");
    }
    const std::size_t comma = start < header.size() ? header.find(',', start) : header.npos;
    if (comma == std::string_view::npos) {
      columns.emplace_back(start < closer ? header.substr(start, closer - start) : "");
      return columns;
    }
    columns.emplace_back(header.substr(start, comma - start));
    start = comma + 2;
  }
}

std::optional<Relation> Database::load(std::string_view name) const {
  // A header line is NAME at the start of a line, directly followed by "(";
  // the query line is never a header, so the search starts at its line feed.
  if (blocksStart == 0 || text[blocksStart - 1] != '\n') {
    return std::nullopt;
  }
  std::string needle;
  needle.reserve(name.size() + 2);
  needle.append("\n").append(name).append("(");
  const std::size_t found = text.find(needle, blocksStart - 1);
  if (found == std::string_view::npos) {
    return std::nullopt;
  }
  std::size_t position = found + 1;
  const std::size_t headerOffset = position;
  const std::string_view header = nextLine(text, position);

  Relation relation;
  relation.setName(std::string(name));
  relation.setColumns(readHeader(name, header, headerOffset));
  const Columns* columns = &relation.getColumns();
  while (position < text.size()) {
    const std::size_t lineOffset = position;
    const std::string_view line = nextLine(text, position);
    if (line.empty()) {
      break;
    }
    if (relation.getN() == MAX_ROW) {
      throw Error("relation " + quote(name) + " has more than " + std::to_string(MAX_ROW) +
                  " rows (line " + std::to_string(lineNumberAt(lineOffset)) + ")");
    }
    if (std::count(line.begin(), line.end(), ',') >= static_cast<std::ptrdiff_t>(MAX_COLUMN)) {
      throw Error("relation " + quote(name) + ", line " + std::to_string(lineNumberAt(lineOffset)) +
                  ": more than " + std::to_string(MAX_COLUMN) + " fields");
    }
    relation.addRow(Row(line, columns));
  }
  return relation;
}

std::string resultText(std::string_view databaseText, const Relation& result) {
  std::string out;
  out.reserve(databaseText.size() + 64 + result.getN() * (result.getM() * 8 + 1));
  // Copy the lines as they are, but for their line ends, which become "\n".
  std::size_t start = 0;
  for (std::size_t pair = databaseText.find("\r\n"); pair != std::string_view::npos;
       pair = databaseText.find("\r\n", start)) {
    out.append(databaseText.substr(start, pair - start));
    start = pair + 1;
  }
  out.append(databaseText.substr(start));
  if (!databaseText.empty() && databaseText.back() != '\n') {
    out += '\n';
  }
  out += '\n';
  result.write(out);
  out += '\n';
  return out;
}

}  // namespace raeval
