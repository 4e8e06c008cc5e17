#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "store/files/Source.h"
#include "store/table/Block.h"
#include "store/table/Column.h"
#include "store/table/Interruption.h"
#include "store/table/RowForms.h"
#include "store/table/Text.h"

namespace raeval {

// A named table, held as references into the blocks its rows come from.
//
// Why: on this machine kind a fresh 4 KiB page of memory costs 11 to 15 us,
// more than reading 40 KiB from the page cache, so what a relation touches
// is what it costs. A row is a few line numbers (see RowForms.h), and its
// fields are cut out of those lines when they are asked for, becoming text
// only when the result is written. So a select keeps row numbers, a product
// pairs them, a project or rename changes only which field of which line a
// column is, and a relation of 10000 rows costs 40 KiB, whatever its width.
// The blocks are shared, and live as long as any relation that reads them;
// the readers below are views of one relation, valid while it is unchanged.
//
// The rows of one relation may come from blocks laid out differently (the
// two operands of a union): each row then also has the number of its
// layout, the map from its columns to fields.
class Relation {
  struct FieldSource;
  struct Layout;

 public:
  Relation() = default;
  // The rows of a block, in its order, under its columns and no name.
  explicit Relation(std::shared_ptr<const Block> block);
  // A copy has the same columns and rows but no name.
  Relation(const Relation& other);
  Relation(Relation&&) noexcept = default;
  Relation& operator=(const Relation&) = delete;
  Relation& operator=(Relation&&) noexcept = default;
  ~Relation() = default;

  // getM counts the columns, getN the rows.
  std::size_t getM() const { return columns.size(); }
  std::size_t getN() const {
    return std::visit([](const auto& form) { return form.rows(); }, rows);
  }

  const Columns& getColumns() const { return columns; }
  // Renames the columns: the list given has as many columns as the relation.
  void setColumns(Columns newColumns);

  const std::string& getName() const { return name; }
  void setName(std::string_view newName) { name.assign(newName); }

  // The field of row `row` in column `column`.
  std::string_view field(std::size_t row, std::size_t column) const;

  // The fields of one row, each of its lines cut once and only as far as
  // the fields asked for: comparing two rows mostly needs their first few,
  // a condition a few of one row.
  class Reader {
   public:
    Reader(const Relation& relation, std::size_t row)
        : relation(relation), row(row), layout(relation.layoutOf(row)) {}
    // Always inlined, for a field of a line already being cut, the usual
    // case: a sort, a condition and a write ask for one field after another.
    [[gnu::always_inline]] std::string_view operator[](std::size_t column) {
      const FieldSource source = layout.columnSources[column];
      if (source.slot < CURSORS && (made & (1u << source.slot)) != 0) {
        return cursors[source.slot][source.field];
      }
      return firstOfItsLine(source, column);
    }

    // Whether row `other` holds every column's field as the same bytes as
    // this row: it has this row's layout (the same one, not an equal one:
    // false otherwise), and each of its lines begins as this row's does
    // through the last field read. Cuts this row's every column.
    bool sameBytesIn(std::size_t other);

   private:
    // A field whose line has no cursor open yet: one is opened, unless the
    // field is a padded column's or its slot is past the cursors.
    std::string_view firstOfItsLine(FieldSource source, std::size_t column);

    // Lines of the first slots are cut by a cursor each; rows of more
    // slots (products of many) cut the rest a field at a time. A cursor is
    // opened when its line is first asked for, and made without clearing
    // its arrays: a reader is made for every comparison of a sort, and
    // clearing them would cost more than the comparison.
    static constexpr std::size_t CURSORS = 4;
    const Relation& relation;
    std::size_t row;
    const Layout& layout;
    unsigned made = 0;  // one bit for each cursor opened
    Block::Cursor cursors[CURSORS];
  };

  // The fields of one column, row by row, as field() gives them, while the
  // relation's rows are unchanged. Where all rows share one layout, the
  // column's block and field are looked up once rather than for every row:
  // a select reads a column of every row it tests, and a sort every row's
  // field of the column it sorts by.
  class ColumnFields {
   public:
    ColumnFields(const Relation& relation, std::size_t column);
    std::string_view operator[](std::size_t row) const {
      if (!oneLayout) {
        return relation.field(row, column);
      }
      if (block == nullptr) {
        return {};  // a column that a union pads
      }
      return block->field(lineAt(row), fieldOfLine);
    }

    // For a scan of the column's numbers: takes them from the block where
    // it keeps them (see Block::numbersOf).
    void readingNumbers() {
      if (block != nullptr) {
        numbers = block->numbersOf(fieldOfLine);
      }
    }
    // The field of row `row` read as a number, as toInteger reads it.
    std::int64_t numberAt(std::size_t row) const {
      if (numbers != nullptr) {
        return (*numbers)[lineAt(row)];
      }
      return toInteger((*this)[row]);
    }

    // The positions of the rows whose field, read as a number, `holds`
    // accepts, in order: the loop of a select that compares a column with a
    // number, where the block keeps the column's numbers and a row's line is
    // read straight from where the rows are held, without going through
    // numberAt for each. None when the numbers or the lines are not at
    // hand so.
    template <class Test>
    [[gnu::flatten]] std::optional<std::vector<std::uint32_t>> positionsWhereNumber(
        Test holds) const {
      if (numbers == nullptr) {
        return std::nullopt;
      }
      const std::int64_t* const byLine = numbers->data();
      if (storedLines != nullptr) {
        const std::uint32_t* const lines = storedLines;
        const std::size_t step = stride;
        return relation.positionsWhere(
            [&](std::size_t row) { return holds(byLine[lines[row * step]]); });
      }
      if (std::holds_alternative<BlockLines>(relation.rows)) {
        return relation.positionsWhere([&](std::size_t row) { return holds(byLine[row]); });
      }
      return std::nullopt;
    }

   private:
    // The line of row `row` that holds the column's field. Rows in cells
    // are read from them directly: a scan of a select reads one per row.
    std::uint32_t lineAt(std::size_t row) const {
      return storedLines != nullptr ? storedLines[row * stride] : relation.lineOf(row, slot);
    }

    const Relation& relation;
    std::size_t column;
    bool oneLayout;
    const std::uint32_t* storedLines = nullptr;  // the slot's first cell, for rows in cells
    std::size_t stride = 0;
    const Block* block = nullptr;
    std::size_t slot = 0;
    std::size_t fieldOfLine = 0;
    std::shared_ptr<const std::vector<std::int64_t>> numbers;
  };

  // The positions of the rows for which `holds(position)` is true, in order.
  template <class Test>
  std::vector<std::uint32_t> positionsWhere(Test holds) const {
    std::vector<std::uint32_t> kept;
    const std::size_t n = getN();
    // Room for every row: pages of it that no kept row reaches are never
    // touched, and growing by doubling would copy at every step.
    kept.reserve(n);
    for (std::size_t start = 0; start < n; start += ROWS_BETWEEN_LOOKS) {
      stopIfInterrupted();
      const std::size_t end = std::min(n, start + ROWS_BETWEEN_LOOKS);
      for (std::size_t position = start; position < end; ++position) {
        if (holds(position)) {
          kept.push_back(static_cast<std::uint32_t>(position));
        }
      }
    }
    return kept;
  }

  // Keeps the rows at `positions`, in that order; a position may repeat.
  void keepRows(std::vector<std::uint32_t> positions);

  // Makes the columns at `positions` the relation's columns, in that order;
  // a position may repeat.
  void keepColumns(const std::vector<std::size_t>& positions);

  // Every row of `a` with every row of `b`, `a`'s order outermost; `a`'s
  // columns then `b`'s.
  static Relation product(const Relation& a, const Relation& b);
  // Rows of product(a, b) written one by one (see below).
  class Pairs;

  // `a`'s rows, then `b`'s read under `a`'s columns: cut to their number, or
  // padded with empty fields.
  static Relation concatenate(Relation a, Relation b);

  // Whether row `b` holds the same texts as the row `a` reads, in every
  // column, and a hash of a row's texts, equal for rows of the same texts.
  // They take a row being read, of this relation, so that a row hashed and
  // then compared is cut once.
  bool sameTexts(Reader& a, std::size_t b) const;
  std::size_t hashTexts(Reader& row) const;
  // A total order over rows, three-way (negative, zero, positive): column
  // by column, int columns by value and char columns by bytes; rows equal in
  // every column (7 and 07 in an int column) are then ordered by the first
  // field texts that differ, so that only rows of the same texts compare
  // equal.
  int compare(std::size_t a, std::size_t b) const;
  // The row positions (each row at most once) in ascending order of their
  // rows (that of compare), equal rows in ascending order of position; and
  // for each, whether its row holds the same texts as the row before it, so
  // that runs of equal rows are known without comparing rows again.
  struct Sorted {
    std::vector<std::uint32_t> positions;
    std::vector<bool> repeatsPrevious;
  };
  Sorted sortPositions(std::vector<std::uint32_t> positions) const;

  // A stable ascending sort by compare.
  void bubbleSort();

  // Writes the relation as a block: the header line and one line per row.
  void write(const Sink& sink) const;

 private:
  // Where a column's field comes from, for the rows of one layout: field
  // `field` of the line in slot `slot`; no slot for a column a union pads.
  struct FieldSource {
    static constexpr std::uint16_t NO_SLOT = 0xffff;
    std::uint16_t slot = NO_SLOT;
    std::uint16_t field = 0;
    auto operator<=>(const FieldSource&) const = default;
  };
  // For each slot of a row, the block its line is in (a position in
  // `blocks`); for each column, where its field comes from.
  struct Layout {
    std::vector<std::uint32_t> slotBlocks;
    std::vector<FieldSource> columnSources;
    bool operator==(const Layout&) const = default;
    // Ordered for a map of the layouts met. Written out: not every standard
    // library orders vectors by <=> yet (libc++ 14 does not).
    bool operator<(const Layout& other) const {
      return std::tie(slotBlocks, columnSources) < std::tie(other.slotBlocks, other.columnSources);
    }
  };

  // Whether rows differ in layout, and so each row has a layout number.
  bool storesLayouts() const { return layouts.size() > 1; }
  std::size_t slotCount() const {
    return std::visit([](const auto& form) { return form.slots(); }, rows);
  }
  std::uint32_t layoutNumber(std::size_t row) const {
    if (!storesLayouts()) {
      return 0;
    }
    return std::visit([row](const auto& form) { return form.layoutOf(row); }, rows);
  }
  const Layout& layoutOf(std::size_t row) const { return layouts[layoutNumber(row)]; }
  // Always inlined, a switch rather than std::visit: a reader reaches a
  // line through it for every row it reads, and a call there cost more than
  // the line's reading.
  [[gnu::always_inline]] std::uint32_t lineOf(std::size_t row, std::size_t slot) const {
    switch (rows.index()) {
      case 0:
        return std::get_if<0>(&rows)->lineOf(row, slot);
      case 1:
        return std::get_if<1>(&rows)->lineOf(row, slot);
      case 2:
        return std::get_if<2>(&rows)->lineOf(row, slot);
      default:
        return std::get_if<3>(&rows)->lineOf(row, slot);
    }
  }
  // Columns that come from consecutive fields of one line, in order: a row
  // writes them as that line's text when it stands as written.
  struct Span {
    std::size_t first;  // the first column
    std::size_t count;
  };
  std::vector<Span> spansOf(const Layout& layout) const;
  // Whether rows `a` and `b` take each field from the same place of lines
  // that are the same, byte for byte: then they hold the same texts.
  bool sameLines(std::size_t a, std::size_t b) const;
  // The position in `blocks` of `block`, added when it is new.
  std::uint32_t blockIndex(const std::shared_ptr<const Block>& block);
  // Takes in the layouts of the pairs of a row of `a` and a row of `b`, and
  // gives how many layouts of b's pair with each of a's.
  std::size_t adoptPairedLayouts(const Relation& a, const Relation& b);
  // The layout `layout` of `from`, its blocks taken into this relation.
  Layout adopt(const Relation& from, const Layout& layout);
  // The layouts that the rows at `positions` use, each old layout's new
  // number (UNUSED for the others), and how many there are.
  struct KeptLayouts {
    static constexpr std::uint32_t UNUSED = static_cast<std::uint32_t>(-1);
    std::vector<std::uint32_t> renumbered;
    std::uint32_t count;
  };
  KeptLayouts layoutsKeptBy(const std::vector<std::uint32_t>& positions) const;
  // Keeps only those layouts (or the first, for none kept).
  void keepLayouts(const KeptLayouts& kept);
  // Appends the rows of `from`, whose layouts were adopted as `layoutMap`,
  // to `cells`.
  void appendRows(Cells& cells, const Relation& from,
                  const std::vector<std::uint32_t>& layoutMap) const;

  std::string name;
  Columns columns;
  std::vector<std::shared_ptr<const Block>> blocks;
  std::vector<Layout> layouts;
  RowForm rows = Cells{};  // which lines each row is made of
};

// Rows of product(a, b), each a row of a and a row of b, written one by one
// in the order given: what a join keeps, without the product's other rows
// written out. `a` and `b` must outlive it; room is made for `count` pairs.
class Relation::Pairs {
 public:
  Pairs(const Relation& a, const Relation& b, std::size_t count);
  void add(std::uint32_t rowOfA, std::uint32_t rowOfB);
  Relation done() &&;

 private:
  const Relation& a;
  const Relation& b;
  Relation result;
  std::size_t layoutsOfB;
  std::size_t slotsOfA;
  Cells cells;
};

}  // namespace raeval
