#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/files/DataLines.h"
#include "store/files/Source.h"
#include "store/messages/Diagnostics.h"
#include "store/table/Block.h"
#include "store/table/Catalog.h"
#include "store/table/Limits.h"
#include "store/table/Relation.h"
#include "store/table/Text.h"

namespace raeval {

// Cuts the line that starts at `position` out of `text` and moves `position`
// past its line end, given the offset of the first line feed from
// `position` on (npos for none), which the reader has looked for already. A
// line ends at a line feed, and a carriage return just before it belongs to
// the line end; the last line needs no line feed.
[[gnu::always_inline]] inline std::string_view nextLine(std::string_view text,
                                                        std::size_t& position, std::size_t feed) {
  const std::size_t start = position;
  position = feed == std::string_view::npos ? text.size() : feed + 1;
  return withoutLineEnd(text.substr(start, position - start));
}

// Bytes read from a source. They are left uninitialised, so that only the
// pages a read fills are touched: here a fresh page costs more than reading
// it from the page cache.
class Buffer {
 public:
  char* data() { return bytes.get(); }
  const char* data() const { return bytes.get(); }
  std::size_t size() const { return capacity; }

  // Keeps the `kept` bytes from `from` on, moved to the front, and makes
  // room for at least `size` bytes in all.
  void keepAndGrow(std::size_t from, std::size_t kept, std::size_t size);
  // Gives the memory back, for what is allocated next to use.
  void release() {
    bytes.reset();
    capacity = 0;
  }

 private:
  std::unique_ptr<char[]> bytes;
  std::size_t capacity = 0;
};

// The database: the query line, then relation blocks. Blocks are found and
// read when the query names them, and checked against the limits as they
// are read; the rest of the database is only ever passed over.
//
// Parsed queries and the warnings hold views into its query line, which
// lives inside the object: it can be neither copied nor moved.
class Database : public Catalog {
 public:
  // What line 1 of the text is: always the query line (a database file),
  // or, for a text of relations that may come without one, a relation's
  // header line when it has that form.
  enum class FirstLine { Query, QueryOrHeader };

  // Warnings about the blocks read go to `warnings`; a block that passes
  // `limits` is an Error.
  Database(Source& source, Warnings& warnings, FirstLine firstLine = FirstLine::Query,
           Limits limits = {});
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& getQueryLine() const { return queryLine; }
  // Line 2 of the database, empty when there is none: what users put
  // there by mistake (the rest of a query, a second query) explains some
  // failures of line 1.
  const std::string& getSecondLine() const { return secondLine; }

  // What the database file is when it cannot be read as lines of text: a
  // UTF-16 file, or one whose lines end with a carriage return alone,
  // which raeval reads as one long line. Nothing for a text file. `file`
  // names the file in the message.
  std::optional<std::string> unreadableForm(std::string_view file = "database file") const;

  // Asks for the relation `name`: its block is read by readWanted. `place`
  // is where the query names it, for messages.
  void want(std::string_view name, std::string_view place) override;

  // Reads the blocks of the relations asked for, in one pass over the
  // database, whatever their number: the block of a name is the one whose
  // header line is the first after the query line to begin with the name
  // directly followed by "(". With `copy`, the same pass copies the whole
  // database to it (see copy), and the database must not have changed
  // meanwhile (Source::expectUnchanged). An Error when a block passes a
  // limit.
  void readWanted(const Sink* copy = nullptr);

  // Where the query names the first relation asked for that the database
  // does not hold; none when it holds them all. After readWanted.
  std::optional<std::string_view> firstMissing() const override;

  // The block of a relation asked for; none when the database does not
  // hold it. After readWanted.
  std::shared_ptr<const Block> find(std::string_view name) const;
  // Its relation: the block's rows under its columns.
  std::optional<Relation> relation(std::string_view name) const override;

  // The names the lookup would find a header line for, for messages that
  // suggest one. Reads the whole database.
  std::vector<std::string> relationNames() override;

  // The names of the relations whose blocks the database holds: every
  // header line that begins a block (after the query line or an empty
  // line), in order. Reads the whole database.
  std::vector<std::string> blockNames();

  // Copies the database as the result file begins: line by line, each line
  // ended by a line feed ("\r\n" becomes "\n"; a last line gets one).
  void copy(const Sink& write);

  // Ends the result file after the copy: an empty line, the result block
  // and an empty line.
  void appendResult(const Relation& result, const Sink& write) const;

  // How many bytes of the database the copy read.
  std::uint64_t copiedBytes() const { return copied; }

 private:
  Columns readHeader(std::string_view name, std::string_view header, std::uint64_t offset);
  // One pass over the database: when `find`, the header lines of the names
  // asked for, by name; with `copy`, the copy of every byte.
  // Each pass notes in secondHeaders the second header line of the names it
  // finds; only a pass that copies reads on to the end of the database and
  // sees them all, so only such a pass warns about them.
  std::unordered_map<std::string, std::uint64_t> pass(const Sink* copy, bool find);
  void warnAboutSecondHeaders();
  std::shared_ptr<const Block> readBlock(std::string_view name, std::uint64_t headerOffset);
  std::size_t lineNumberAt(std::uint64_t offset);

  Source& source;
  Warnings& warnings;
  Limits limits;
  std::string queryLine;
  std::string secondLine;
  // Where the blocks begin: just after the query line's line feed, or
  // nowhere when the query line is the whole database.
  std::optional<std::uint64_t> blocksStart;
  // The names asked for, each with where the query first names it, in the
  // order asked; and their blocks, once read.
  std::vector<std::pair<std::string, std::string_view>> wanted;
  std::unordered_map<std::string, std::shared_ptr<const Block>> blocks;
  // A name whose header line stands twice: the offsets of both.
  struct SecondHeader {
    std::string name;
    std::uint64_t first;
    std::uint64_t second;
  };
  std::vector<SecondHeader> secondHeaders;
  // How far lineNumberAt has counted: the line that begins at `offset`.
  struct {
    std::uint64_t offset = 0;
    std::size_t line = 1;
  } counted;
  // Fresh memory costs more than reading: every read goes through this one
  // buffer, so it is touched once. Whoever reads lines through it counts
  // lines (which takes it too) only when done with them.
  Buffer buffer;
  // What the copy read, and whether it ended with a line feed.
  std::uint64_t copied = 0;
  bool copyEndsLine = true;
};

}  // namespace raeval
