#include "store/files/Database.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "store/files/CopySink.h"
#include "store/files/DataLines.h"
#include "store/files/HeaderScanner.h"
#include "store/messages/Error.h"
#include "store/table/Bytes.h"
#include "store/table/Text.h"

namespace raeval {

namespace {

// How much of the source is read at a time.
constexpr std::size_t READ_SIZE = 64 * 1024;

// The lines of a source from an offset on, with the offset of each, read
// into a buffer that outlives the reader; a line longer than the buffer
// grows it.
class LineReader {
 public:
  LineReader(Source& source, std::uint64_t offset, Buffer& buffer)
      : source(source), nextRead(offset), buffer(buffer) {}

  // Always inlined: the loader reads every data line through it.
  [[gnu::always_inline]] bool next(std::string_view& line, std::uint64_t& offset) {
    std::size_t feed = held().find('\n', start);
    while (feed == std::string_view::npos && !atEnd) {
      fill();
      feed = held().find('\n', start);
    }
    if (start == length) {
      return false;
    }
    offset = bufferOffset + start;
    line = nextLine(held(), start, feed);
    return true;
  }

  // Where the next line begins.
  std::uint64_t tell() const { return bufferOffset + start; }

 private:
  std::string_view held() const { return {buffer.data(), length}; }

  // Moves the unread bytes to the front and reads more after them. The
  // buffer grows only for a line longer than half of it.
  void fill() {
    const std::size_t kept = length - start;
    buffer.keepAndGrow(start, kept, std::max(READ_SIZE, 2 * kept));
    bufferOffset += start;
    start = 0;
    const std::size_t room = buffer.size() - kept;
    const std::size_t got = source.read(nextRead, buffer.data() + kept, room);
    length = kept + got;
    nextRead += got;
    atEnd = got < room;
  }

  Source& source;
  std::uint64_t nextRead;
  std::uint64_t bufferOffset = nextRead;
  Buffer& buffer;
  std::size_t length = 0;
  std::size_t start = 0;
  bool atEnd = false;
};

}  // namespace

void Buffer::keepAndGrow(std::size_t from, std::size_t kept, std::size_t size) {
  if (size > capacity) {
    // Growing by half again at least keeps a very long line from being
    // copied once for every piece of it.
    const std::size_t grown = std::max(size, capacity + capacity / 2);
    std::unique_ptr<char[]> bigger = uninitialisedBytes(grown);
    if (kept > 0) {
      std::memcpy(bigger.get(), bytes.get() + from, kept);
    }
    bytes = std::move(bigger);
    capacity = grown;
  } else if (kept > 0 && from > 0) {
    std::memmove(bytes.get(), bytes.get() + from, kept);
  }
}

Database::Database(Source& source, Warnings& warnings, FirstLine firstLine, Limits limits)
    : source(source), warnings(warnings), limits(limits) {
  LineReader reader(source, 0, buffer);
  std::string_view line;
  std::uint64_t offset = 0;
  if (reader.next(line, offset)) {
    if (firstLine == FirstLine::QueryOrHeader && looksLikeHeader(line)) {
      blocksStart = 0;
      return;
    }
    // Editors on Windows may begin a UTF-8 file with a byte order mark; it
    // is no part of the query (the copy of the file keeps it).
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    queryLine = line.starts_with(BYTE_ORDER_MARK) ? line.substr(BYTE_ORDER_MARK.size()) : line;
    char feed = 0;
    const std::uint64_t next = reader.tell();
    if (source.read(next - 1, &feed, 1) == 1 && feed == '\n') {
      blocksStart = next;
      if (reader.next(line, offset)) {
        secondLine = line;
      }
    }
  }
}

std::optional<std::string> Database::unreadableForm(std::string_view file) const {
  const std::string the = "the " + std::string(file);
  constexpr std::string_view HOW = "; save it as UTF-8 or ASCII text, with LF or CRLF line ends";
  if (queryLine.starts_with("\xFF\xFE") || queryLine.starts_with("\xFE\xFF")) {
    return the + " is UTF-16 text (it begins with a UTF-16 byte order mark)" + std::string(HOW);
  }
  // UTF-16 writes every ASCII character as two bytes, one of them NUL: a
  // third of the bytes NUL leaves room for other characters, and a stray
  // NUL in a text line is data.
  if (const auto nulls = std::count(queryLine.begin(), queryLine.end(), '\0');
      nulls > 0 && static_cast<std::size_t>(nulls) * 3 >= queryLine.size()) {
    return the +
           " is not plain text: every other byte of its first line is NUL, as in UTF-16 text" +
           std::string(HOW);
  }
  // No line feed ends line 1, but carriage returns stand in it.
  if (!blocksStart && queryLine.find('\r') != std::string::npos) {
    return the +
           "'s lines end with a carriage return alone (CR, as on old Macs), so it reads as one "
           "line" +
           std::string(HOW);
  }
  return std::nullopt;
}

std::unordered_map<std::string, std::uint64_t> Database::pass(const Sink* copy, bool find) {
  std::optional<HeaderScanner> scanner;
  if (find && blocksStart) {
    scanner.emplace(wanted, *blocksStart);
  }
  // A pass that copies reads every line anyway, and looks on for second
  // headers of the names found.
  const auto searching = [&] { return scanner && (copy != nullptr || !scanner->foundAll()); };
  const auto second = [&](const std::string& name, std::uint64_t first, std::uint64_t again) {
    if (std::none_of(secondHeaders.begin(), secondHeaders.end(),
                     [&](const SecondHeader& known) { return known.name == name; })) {
      secondHeaders.push_back({name, first, again});
    }
  };
  std::optional<CopySink> copying;
  if (copy != nullptr) {
    copying.emplace(*copy);
  }
  buffer.keepAndGrow(0, 0, READ_SIZE);
  std::uint64_t offset = 0;
  while (copying || searching()) {
    const std::size_t got = source.read(offset, buffer.data(), READ_SIZE);
    const std::string_view piece(buffer.data(), got);
    if (copying) {
      copying->copy(piece, got < READ_SIZE);
    }
    if (searching()) {
      scanner->scan(piece, offset, second);
    }
    offset += got;
    if (got < READ_SIZE) {
      break;
    }
  }
  if (copying) {
    copied = copying->bytesRead();
    copyEndsLine = copying->endsLine();
  }
  return scanner ? std::move(scanner->headers()) : std::unordered_map<std::string, std::uint64_t>{};
}

void Database::want(std::string_view name, std::string_view place) {
  if (blocks.try_emplace(std::string(name)).second) {
    wanted.emplace_back(std::string(name), place);
  }
}

void Database::readWanted(const Sink* copy) {
  const std::unordered_map<std::string, std::uint64_t> headers = pass(copy, true);
  if (copy != nullptr) {
    // What a database that changed under the pass seems to lack, or to
    // hold amiss, is the change's doing.
    source.expectUnchanged(copied);
  }
  // Blocks are read in the order they stand in the database.
  std::vector<std::pair<std::uint64_t, std::string_view>> found;
  for (const auto& [name, offset] : headers) {
    found.emplace_back(offset, name);
  }
  std::sort(found.begin(), found.end());
  for (const auto& [offset, name] : found) {
    blocks[std::string(name)] = readBlock(name, offset);
  }
  if (copy != nullptr) {
    warnAboutSecondHeaders();
  }
  // Its pages have been touched: the evaluation's first allocations can
  // take them, where fresh ones would cost 11 to 15 us each. (A buffer
  // grown for a line past 64 KiB is mapped apart and goes back whole.)
  buffer.release();
}

std::optional<std::string_view> Database::firstMissing() const {
  for (const auto& [name, place] : wanted) {
    if (find(name) == nullptr) {
      return place;
    }
  }
  return std::nullopt;
}

std::shared_ptr<const Block> Database::find(std::string_view name) const {
  const auto known = blocks.find(std::string(name));
  return known == blocks.end() ? nullptr : known->second;
}

std::optional<Relation> Database::relation(std::string_view name) const {
  if (std::shared_ptr<const Block> block = find(name)) {
    return Relation(std::move(block));
  }
  return std::nullopt;
}

std::size_t Database::lineNumberAt(std::uint64_t offset) {
  // Blocks are read, and their messages made, in the order they stand, so
  // counting goes on from the offset counted last rather than from the top.
  if (offset < counted.offset) {
    counted = {};
  }
  std::size_t line = counted.line;
  buffer.keepAndGrow(0, 0, READ_SIZE);
  for (std::uint64_t at = counted.offset; at < offset;) {
    const std::size_t got =
        source.read(at, buffer.data(), std::min<std::uint64_t>(READ_SIZE, offset - at));
    if (got == 0) {
      break;
    }
    line += static_cast<std::size_t>(std::count(buffer.data(), buffer.data() + got, '\n'));
    at += got;
    counted = {at, line};
  }
  return line;
}

namespace {

// The column definitions of a header line: what lies between the "(" just
// after NAME and the ")" that matches it, which must be the last character
// of the line, blanks aside; none when the line has no such ")".
std::optional<std::string_view> definitionsIn(std::string_view name, std::string_view header) {
  header = trim(header);
  int depth = 0;
  for (std::size_t i = name.size(); i < header.size(); ++i) {
    if (header[i] == '(') {
      ++depth;
    } else if (header[i] == ')' && --depth == 0) {
      if (i + 1 != header.size()) {
        return std::nullopt;
      }
      return header.substr(name.size() + 1, i - name.size() - 1);
    }
  }
  return std::nullopt;
}

// What to say of a column definition that holds a separator other than the
// comma, which makes two definitions one: "sid int; sname char(9)".
std::string separatorIn(std::string_view definition) {
  const std::size_t at = definition.find_first_of(";\t|");
  if (at == std::string_view::npos) {
    return "";
  }
  return "; it holds " +
         std::string(definition[at] == '\t' ? "a tab" : quote(definition.substr(at, 1))) +
         ", but column definitions are separated by commas";
}

}  // namespace

Columns Database::readHeader(std::string_view name, std::string_view header, std::uint64_t offset) {
  const std::optional<std::string_view> definitions = definitionsIn(name, header);
  if (!definitions) {
    throw Error("the header of relation " + quote(name) + " (line " +
                std::to_string(lineNumberAt(offset)) +
                ") must end with the \")\" that closes its column definitions");
  }
  Columns columns;
  std::vector<std::string_view> unplain;  // definitions of another type
  for (std::size_t start = 0; start <= definitions->size();) {
    if (columns.size() == limits.columns) {
      throw LimitError("relation " + quote(name) + " has more than " + std::to_string(limits.columns) +
                  " columns (line " + std::to_string(lineNumberAt(offset)) +
                  "); raise the limit with --column-limit");
    }
    const std::size_t comma = std::min(definitions->find(',', start), definitions->size());
    const std::string_view definition = trim(definitions->substr(start, comma - start));
    columns.emplace_back(definition);
    if (!Column::isPlainType(definition)) {
      unplain.push_back(definition);
    }
    start = comma + 1;
  }
  // Counting lines reads the database up to the header: once for them all.
  const std::string line = unplain.empty() ? "" : std::to_string(lineNumberAt(offset));
  for (const std::string_view definition : unplain) {
    warnings.add(WarningKind::UnknownType,
                 "relation " + quote(name) + ", line " + line + ": the column definition " +
                     quote(definition) + " is read as " + quote(Column(definition).getString()) +
                     "; a column type is int or char(N)" + separatorIn(definition));
  }
  return columns;
}

std::shared_ptr<const Block> Database::readBlock(std::string_view name,
                                                 std::uint64_t headerOffset) {
  // The header line is read apart, so that its messages may count lines,
  // which takes the buffer, before the data lines are read through it.
  std::string header;
  std::uint64_t rowsStart = 0;
  {
    LineReader reader(source, headerOffset, buffer);
    std::string_view line;
    std::uint64_t offset = 0;
    reader.next(line, offset);
    header = line;
    rowsStart = reader.tell();
  }
  Columns columns = readHeader(name, header, headerOffset);
  LineReader reader(source, rowsStart, buffer);
  std::string_view line;
  std::uint64_t offset = 0;
  std::uint64_t rowsEnd = rowsStart;
  std::size_t count = 0;
  DataLineChecks checks(columns);
  std::vector<bool> fullLines;
  while (reader.next(line, offset) && !line.empty()) {
    if (count == limits.rows) {
      throw LimitError("relation " + quote(name) + " has more than " + std::to_string(limits.rows) +
                  " rows (line " + std::to_string(lineNumberAt(offset)) +
                  "); raise the limit with --row-limit");
    }
    const LineCounts counts = countsOf(line, checks.getIntColumns());
    fullLines.push_back(counts.fields == columns.size());
    if (counts.fields > limits.columns) {
      throw LimitError("relation " + quote(name) + ", line " + std::to_string(lineNumberAt(offset)) +
                  ": more than " + std::to_string(limits.columns) +
                  " fields; raise the limit with --column-limit");
    }
    checks.check(line, count, counts);
    ++count;
    rowsEnd = reader.tell();
  }
  if (line.empty() && reader.next(line, offset)) {
    checks.checkAfterEnd(line, count + 1);
  }
  checks.report(name, warnings, [&] { return lineNumberAt(headerOffset); });
  // Hold the data lines where they lie, now that their extent is known.
  return std::make_shared<const Block>(
      std::move(columns), source.hold(rowsStart, rowsEnd - rowsStart), std::move(fullLines));
}

std::vector<std::string> Database::blockNames() {
  // A block begins on the line after the query line or after an empty line.
  std::vector<std::string> names;
  if (!blocksStart) {
    return names;
  }
  LineReader reader(source, *blocksStart, buffer);
  std::string_view line;
  std::uint64_t offset = 0;
  bool startsBlock = true;
  while (reader.next(line, offset)) {
    if (const std::optional<std::string_view> name = headerNameIn(line); startsBlock && name) {
      names.emplace_back(*name);
    }
    startsBlock = line.empty();
  }
  return names;
}

std::vector<std::string> Database::relationNames() {
  // Every name the lookup would find, once: a header line that follows a
  // block without an empty line between is found too. Names longer than
  // any a user types (data lines that hold a "(") are left out, so that
  // the list stays small whatever the database holds.
  constexpr std::size_t LONGEST = 64;
  std::vector<std::string> names;
  if (!blocksStart) {
    return names;
  }
  std::unordered_set<std::string> seen;
  LineReader reader(source, *blocksStart, buffer);
  std::string_view line;
  std::uint64_t offset = 0;
  while (reader.next(line, offset)) {
    if (const std::optional<std::string_view> name = headerNameIn(line);
        name && name->size() <= LONGEST && seen.emplace(*name).second) {
      names.emplace_back(*name);
    }
  }
  return names;
}

void Database::copy(const Sink& write) {
  pass(&write, true);
  warnAboutSecondHeaders();
}

void Database::warnAboutSecondHeaders() {
  for (const SecondHeader& header : secondHeaders) {
    const std::size_t first = lineNumberAt(header.first);
    warnings.add(WarningKind::SecondHeader,
                 "relation " + quote(header.name) + " has a second header line, line " +
                     std::to_string(lineNumberAt(header.second)) + "; the first one, line " +
                     std::to_string(first) + ", and its block are the relation");
  }
}

void Database::appendResult(const Relation& result, const Sink& write) const {
  write(copyEndsLine ? "\n" : "\n\n");
  result.write(write);
  write("\n");
}

}  // namespace raeval
