#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "store/files/Source.h"
#include "store/table/Bytes.h"
#include "store/table/Column.h"
#include "store/table/Limits.h"
#include "store/table/Text.h"

namespace raeval {

// A relation block as found in the database: its columns and its data
// lines. The lines' text stays where it lies (mapped from the database file,
// or in the memory that holds the database text); the block adds only where
// each line begins, four bytes a row. Relations refer to rows by their line
// number and cut fields out of a line when they are asked for one, so that a
// relation costs a few bytes a row rather than a copy of its text.
class Block {
 public:
  // `lines` holds the data lines, each ended by a line feed (the last one may
  // lack it). `fullLines` may tell, from the first line on, which lines
  // hold exactly m fields (m - 1 commas): the loader counts every line's
  // commas anyway, and writing a row that is a whole line then need not.
  // When it tells of every line, the lines need not be counted again.
  // An Error when the lines hold more than 4 GiB, which four-byte offsets
  // cannot reach.
  Block(Columns columns, Source::Held lines, std::vector<bool> fullLines = {});

  const Columns& getColumns() const { return columns; }
  std::size_t getM() const { return columns.size(); }
  std::size_t getN() const { return starts.size() - 1; }

  // Field `column` of data line `line`: blanks around the line and around
  // the field removed, fields split at every comma; empty when the line has
  // fewer fields. Only the first m fields of a line count.
  std::string_view field(std::size_t line, std::size_t column) const;

  // Fields first, ..., first + count - 1 (count at least 1) of data line
  // `line` as they stand in it, commas between, when that text is exactly
  // those fields written out: when the line holds them all and the text
  // holds no blank (so none is to be removed around a field). Nothing
  // otherwise. Writing a row copies
  // such a text whole rather than field by field.
  std::optional<std::string_view> fieldsAsWritten(std::size_t line, std::size_t first,
                                                  std::size_t count) const;

  // The numbers of field `column` of every data line, as toInteger reads
  // the field, by line; none the first time they are asked for. A query
  // that selects on one int column at level after level (a select of a
  // select, renames between) reads each row's field and its number once a
  // level: from the second scan on, the numbers are read once and kept, 8
  // bytes a line, which a single scan would pay for in fresh pages and not
  // use again.
  // Shared, so that a reader of them keeps them whatever the block is
  // asked for later.
  std::shared_ptr<const std::vector<std::int64_t>> numbersOf(std::size_t column) const;

  // Data line `line` without its line end. Inline, as the cursor's
  // constructor: a relation reaches a line for every comparison of a sort.
  std::string_view lineText(std::size_t line) const {
    return withoutLineEnd({lines.text.data() + starts[line], starts[line + 1] - starts[line]});
  }

  // The fields of one data line, as field() gives them, cut as far as they
  // are asked for and no further: comparing rows mostly needs only the
  // first few. Made without clearing its arrays, so that making one costs
  // nothing until it is opened on a line.
  class Cursor {
   public:
    Cursor() = default;
    Cursor(const Block& block, std::size_t line) { open(block, line); }
    // As in field(), the line is not trimmed: its fields are.
    void open(const Block& block, std::size_t line) {
      text = block.lineText(line);
      next = 0;
      found = 0;
      masked = 0;
      masks = {};
      pastColumn = 0;
    }
    [[gnu::always_inline]] std::string_view operator[](std::size_t column) {
      if (column < found) {
        return foundField(column);
      }
      if (column >= FIELDS) {
        return fieldPastArrays(column);
      }
      return text.size() <= LineMasks::MAX_SIZE ? cutByMasks(column) : cutByBytes(column);
    }
    // Whether line `other` holds the fields cut so far as the same bytes:
    // it begins with this line's text through the comma after the last of
    // them, or is the same text once the last field of the line is cut.
    // Unknown, and so false, once a field past the arrays has been read.
    bool cutSameIn(std::string_view other) const {
      if (pastColumn != 0) {
        return false;
      }
      return next > text.size() ? other == text : other.starts_with(text.substr(0, next));
    }

   private:
    // Field `column`, already found: a view made without substr's check,
    // as the bounds were taken from the text itself.
    std::string_view foundField(std::size_t column) const {
      return {text.data() + starts[column], ends[column] - starts[column]};
    }
    // Cut the fields up to `column`, or as many as the line has, and give
    // that one: a line of at most LineMasks::MAX_SIZE bytes from its masks,
    // a longer one a byte at a time. Apart, so that the short lines' loop
    // is a small function of its own.
    std::string_view cutByMasks(std::size_t column);
    std::string_view cutByBytes(std::size_t column);
    // Field `column`, past the ones the arrays keep: cut on from the last
    // such field read, or from the first of them when `column` lies before
    // it, so that reading them in order reads the line once. Only relations
    // wider than the default limit have such fields.
    std::string_view fieldPastArrays(std::size_t column);

    // The fields whose bounds are kept once cut.
    static constexpr std::size_t FIELDS = MAX_COLUMN;

    std::string_view text;
    std::size_t next;   // where the next field begins; past the text after the last
    std::size_t found;  // fields cut so far
    // Of a short line: the blanks and the commas not yet passed of its
    // first `masked` bytes, found 16 at a time as far as fields are cut.
    LineMasks masks;
    std::size_t masked;
    // The last field read past the arrays and where it begins (past the
    // text when the line has no such field); 0 when none has been read.
    std::size_t pastColumn;
    std::size_t pastStart;
    std::uint32_t starts[FIELDS];
    std::uint32_t ends[FIELDS];
  };

 private:
  Columns columns;
  Source::Held lines;
  // Where each line begins in `lines`, and one more entry: the end of the text.
  std::vector<std::uint32_t> starts;
  std::vector<bool> fullLines;
  // What numbersOf knows of each field, once it has been asked.
  struct Numbers {
    unsigned scans = 0;
    std::shared_ptr<const std::vector<std::int64_t>> values;
  };
  mutable std::vector<Numbers> numbers;
};

}  // namespace raeval
