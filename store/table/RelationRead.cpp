#include <cstdint>
#include <string_view>
#include <variant>

#include "store/table/Relation.h"
#include "store/table/Text.h"

// Reading a relation's fields: a row's, a column's, and the comparisons of
// rows that sorting and finding repeats are made of.

namespace raeval {

std::string_view Relation::field(std::size_t row, std::size_t column) const {
  const Layout& layout = layoutOf(row);
  const FieldSource source = layout.columnSources[column];
  if (source.slot == FieldSource::NO_SLOT) {
    return {};
  }
  return blocks[layout.slotBlocks[source.slot]]->field(lineOf(row, source.slot), source.field);
}

Relation::ColumnFields::ColumnFields(const Relation& relation, std::size_t column)
    : relation(relation), column(column), oneLayout(!relation.storesLayouts()) {
  if (!oneLayout || relation.layouts.empty()) {
    return;
  }
  const Layout& layout = relation.layouts[0];
  const FieldSource source = layout.columnSources[column];
  if (source.slot != FieldSource::NO_SLOT) {
    block = relation.blocks[layout.slotBlocks[source.slot]].get();
    slot = source.slot;
    fieldOfLine = source.field;
    // A relation of no rows may have no cells to point into.
    if (const auto* cells = std::get_if<Cells>(&relation.rows);
        cells != nullptr && !cells->lines.empty()) {
      storedLines = cells->lines.data() + slot;
      stride = cells->width;
    }
  }
}

std::string_view Relation::Reader::firstOfItsLine(FieldSource source, std::size_t column) {
  if (source.slot == FieldSource::NO_SLOT) {
    return {};
  }
  if (source.slot >= CURSORS) {
    return relation.field(row, column);
  }
  Block::Cursor& cursor = cursors[source.slot];
  cursor.open(*relation.blocks[layout.slotBlocks[source.slot]], relation.lineOf(row, source.slot));
  made |= 1u << source.slot;
  return cursor[source.field];
}

bool Relation::Reader::sameBytesIn(std::size_t other) {
  const std::size_t slots = relation.slotCount();
  if (&relation.layoutOf(other) != &layout || slots > CURSORS) {
    return false;
  }
  for (std::size_t c = 0; c < relation.getM(); ++c) {
    (*this)[c];
  }
  for (std::size_t slot = 0; slot < slots; ++slot) {
    if ((made & (1u << slot)) == 0) {
      continue;  // no column reads this slot
    }
    const Block& block = *relation.blocks[layout.slotBlocks[slot]];
    if (!cursors[slot].cutSameIn(block.lineText(relation.lineOf(other, slot)))) {
      return false;
    }
  }
  return true;
}

bool Relation::sameTexts(Reader& a, std::size_t b) const {
  // Rows that repeat (what project looks for) are mostly written alike:
  // comparing their lines' bytes spares cutting the second one.
  if (a.sameBytesIn(b)) {
    return true;
  }
  Reader other(*this, b);
  for (std::size_t c = 0; c < getM(); ++c) {
    if (a[c] != other[c]) {
      return false;
    }
  }
  return true;
}

std::size_t Relation::hashTexts(Reader& fields) const {
  // FNV-1a over the fields, each ended by a comma: inline and a few
  // instructions a byte, where fields are a few bytes long.
  constexpr std::uint64_t FNV_OFFSET_BASIS = 0xcbf29ce484222325;
  constexpr std::uint64_t FNV_PRIME = 0x100000001b3;
  // 2^64 divided by the golden ratio: multiplying by it spreads bits.
  constexpr std::uint64_t GOLDEN = 0x9e3779b97f4a7c15;
  std::uint64_t hash = FNV_OFFSET_BASIS;
  for (std::size_t c = 0; c < getM(); ++c) {
    for (const char byte : fields[c]) {
      hash = (hash ^ static_cast<unsigned char>(byte)) * FNV_PRIME;
    }
    hash = (hash ^ ',') * FNV_PRIME;
  }
  // FNV's low bits depend on the low bits of the bytes alone, and a table
  // indexes by its low bits: mix the high ones in.
  hash ^= hash >> 32;
  hash *= GOLDEN;
  return static_cast<std::size_t>(hash ^ hash >> 29);
}

bool Relation::sameLines(std::size_t a, std::size_t b) const {
  const Layout& first = layoutOf(a);
  const Layout& second = layoutOf(b);
  if (&first != &second && first.columnSources != second.columnSources) {
    return false;
  }
  // Only the slots that columns read: a row holds no line for the others
  // (a narrower operand's row in a union). Columns from one slot mostly
  // stand together, so a slot is compared once for each run of them.
  std::uint16_t compared = FieldSource::NO_SLOT;
  for (const FieldSource source : first.columnSources) {
    if (source.slot == FieldSource::NO_SLOT || source.slot == compared) {
      continue;
    }
    if (blocks[first.slotBlocks[source.slot]]->lineText(lineOf(a, source.slot)) !=
        blocks[second.slotBlocks[source.slot]]->lineText(lineOf(b, source.slot))) {
      return false;
    }
    compared = source.slot;
  }
  return true;
}

int Relation::compare(std::size_t a, std::size_t b) const {
  // The rows that a sort compares whole are mostly pairs left after a
  // column or two, and a union or difference pairs the equal rows of its
  // operands: lines that are the same need not be cut.
  if (sameLines(a, b)) {
    return 0;
  }
  Reader first(*this, a);
  Reader second(*this, b);
  // Equal texts are equal in any type, so most columns of rows that tie are
  // passed without reading a number; the texts are compared again only
  // when some ints were equal but written differently.
  bool written = false;
  for (std::size_t c = 0; c < getM(); ++c) {
    const std::string_view x = first[c];
    const std::string_view y = second[c];
    if (x == y) {
      continue;
    }
    if (columns[c].getType() != INT_TYPE) {
      return compareBytes(x, y);
    }
    const std::int64_t u = toInteger(x);
    const std::int64_t v = toInteger(y);
    if (u != v) {
      return u < v ? -1 : 1;
    }
    written = true;
  }
  for (std::size_t c = 0; written && c < getM(); ++c) {
    if (const int order = compareBytes(first[c], second[c]); order != 0) {
      return order;
    }
  }
  return 0;
}

}  // namespace raeval
