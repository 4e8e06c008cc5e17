#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/messages/Diagnostics.h"
#include "store/table/Column.h"

namespace raeval {

// What the loader asks of every data line.
struct LineCounts {
  std::size_t fields = 1;
  bool parenthesis = false;
  bool tab = false;
  // The first field of an int column that is no plain whole number (see
  // isPlainWholeNumber), trimmed; fields the line lacks are not looked at.
  std::optional<std::string_view> unplainInt;
};

// One pass over the line for all of it, 64 bytes at a time: this is most
// of the time spent reading a block. Bit i of `intColumns` is set when
// column i is an int column.
LineCounts countsOf(std::string_view line, std::uint64_t intColumns = 0);

// The same, eight bytes at a time, as where the processor has no vector
// instructions: for tests of both.
LineCounts countsByWords(std::string_view line, std::uint64_t intColumns = 0);

// Whether a line has the shape of a header line: a name without blanks or
// commas, "(", definitions of a name and a type separated by commas, and
// ")" at the end, as in "Sailors(sid int, sname char(20))".
bool looksLikeHeader(std::string_view line);

// The data lines of one block that are legal but almost always a mistake,
// gathered as the loader reads them and told as one warning for each kind:
// its first line, how many more, and what raeval makes of them. Lines are
// told by their place after the header line, whose number is counted once
// the block has been read: counting lines reads the database through the
// loader's buffer. What a warning shows of a line is kept as a copy.
class DataLineChecks {
 public:
  explicit DataLineChecks(const Columns& columns);

  // The int columns among the first 64, bit i for column i, for countsOf.
  std::uint64_t getIntColumns() const { return intColumns; }

  // Checks data line `row` (0 for the line after the header), whose counts
  // the loader has taken.
  void check(std::string_view line, std::size_t row, const LineCounts& counts);
  // Checks line `row`, the line right after the empty line that ended the
  // block.
  void checkAfterEnd(std::string_view line, std::size_t row);

  // Gives the warnings about relation `name` to `warnings`; `headerLine`
  // gives the number of its header line, asked for only when there is a
  // warning.
  void report(std::string_view name, Warnings& warnings,
              const std::function<std::size_t()>& headerLine) const;

 private:
  // The lines of one kind: the first of them, with what it shows, and how many.
  struct Suspects {
    std::optional<std::size_t> first;
    std::string shown;
    std::size_t lines = 0;

    void add(std::size_t row, std::string_view what = {});
  };

  // The first int field of `line` that is no plain whole number, the
  // line's counts taken: countsOf looks at the first 64 columns, and the
  // int columns past them are read here.
  // Inline: it is asked of every data line, and mostly answers at once.
  std::optional<std::string_view> unplainIntIn(std::string_view line,
                                               const LineCounts& counts) const {
    if (counts.unplainInt || intColumnsPastMask.empty()) {
      return counts.unplainInt;
    }
    return unplainIntPastMask(line);
  }
  std::optional<std::string_view> unplainIntPastMask(std::string_view line) const;

  std::size_t width;  // how many columns the relation has
  // Bit i is set when column i (below 64) is an int column.
  std::uint64_t intColumns = 0;
  std::vector<std::size_t> intColumnsPastMask;  // the int columns from 64 on
  Suspects surplus;                             // more fields than columns
  Suspects fewer;                               // fewer fields than columns
  Suspects splitOther;  // no comma, but a tab or ";" where the commas should be
  Suspects tabs;        // a tab inside a field
  Suspects blank;       // blanks only
  Suspects unplainInt;  // an int field that is no plain whole number
  Suspects headerLike;  // the header line of another relation
  Suspects afterEnd;    // a row after the block's empty line
};

}  // namespace raeval
