#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

namespace raeval {

// The forms in which a relation holds its rows. A row is a line number for
// each of its slots (one slot for a relation of the database, two for a
// product of two, ...) and the number of its layout (see Relation); the
// forms say which lines without spelling them out where a rule does: a
// product of two relations of 100 rows spelled out would store 80 KiB, 20
// fresh pages, only to be written or mostly dropped by a select.
//
// Row positions and line numbers take four bytes, as everywhere: a 64-bit
// division takes several times as long as a 32-bit one here, and a grid
// divides twice for every slot of every row read.

// Row k is line k of the one slot's block: a relation of the database.
struct BlockLines {
  std::uint32_t count;

  std::size_t rows() const { return count; }
  std::size_t slots() const { return 1; }
  std::uint32_t lineOf(std::size_t row, std::size_t /*slot*/) const {
    return static_cast<std::uint32_t>(row);
  }
  std::uint32_t layoutOf(std::size_t /*row*/) const { return 0; }
};

// Every combination of a line of each slot's block, in order, the first
// slot's outermost: a product of relations of the database. A grid with
// rows has at most MAX_ROW (a product is checked before it is made); in one
// without rows (an operand is empty) rowsPerLine may wrap, but no row of it
// is ever read.
struct Grid {
  struct Slot {
    std::uint32_t lines;        // of the slot's block
    std::uint32_t rowsPerLine;  // rows that share a line: the later slots' lines multiplied
  };
  std::vector<Slot> slotLines;
  std::uint32_t layout = 0;

  std::size_t rows() const { return std::size_t{slotLines[0].lines} * slotLines[0].rowsPerLine; }
  std::size_t slots() const { return slotLines.size(); }
  std::uint32_t lineOf(std::size_t row, std::size_t slot) const {
    const Slot& s = slotLines[slot];
    return static_cast<std::uint32_t>(row) / s.rowsPerLine % s.lines;
  }
  std::uint32_t layoutOf(std::size_t /*row*/) const { return layout; }
};

// The rows of one grid, then those of another, each under its own layout:
// the operands of a union or difference of relations of the database, as
// they are sorted together. Spelled out, they would take 80 KiB, 20 fresh
// pages, for two operands of 5000 rows that are then mostly dropped.
struct Stacked {
  Grid upper;
  Grid lower;

  std::size_t rows() const { return upper.rows() + lower.rows(); }
  std::size_t slots() const { return std::max(upper.slots(), lower.slots()); }
  // A slot past a grid's own is never read.
  std::uint32_t lineOf(std::size_t row, std::size_t slot) const {
    const std::size_t first = upper.rows();
    if (row < first) {
      return slot < upper.slots() ? upper.lineOf(row, slot) : 0;
    }
    return slot < lower.slots() ? lower.lineOf(row - first, slot) : 0;
  }
  std::uint32_t layoutOf(std::size_t row) const {
    return row < upper.rows() ? upper.layout : lower.layout;
  }
};

// Rows spelled out: `width` line numbers a row, and each row's layout where
// the rows have more than one.
struct Cells {
  std::size_t width;
  std::vector<std::uint32_t> lines;
  std::vector<std::uint32_t> layouts;  // empty under one layout

  std::size_t rows() const { return width == 0 ? 0 : lines.size() / width; }
  std::size_t slots() const { return width; }
  std::uint32_t lineOf(std::size_t row, std::size_t slot) const {
    return lines[row * width + slot];
  }
  std::uint32_t layoutOf(std::size_t row) const { return layouts.empty() ? 0 : layouts[row]; }
};

using RowForm = std::variant<BlockLines, Grid, Stacked, Cells>;

}  // namespace raeval
