#include "store/table/Relation.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <utility>

#include "store/table/Text.h"

namespace raeval {

Relation::Relation(std::shared_ptr<const Block> block) : columns(block->getColumns()), width(1) {
  Layout layout;
  layout.slotBlocks.push_back(0);
  for (std::size_t k = 0; k < columns.size(); ++k) {
    layout.columnSources.push_back({0, static_cast<std::uint16_t>(k)});
  }
  layouts.push_back(std::move(layout));
  rows = Rows::LINES;
  grid.push_back({static_cast<std::uint32_t>(block->getN()), 1});
  blocks.push_back(std::move(block));
}

Relation::Relation(const Relation& other)
    : columns(other.columns),
      blocks(other.blocks),
      layouts(other.layouts),
      width(other.width),
      cells(other.cells),
      rows(other.rows),
      grid(other.grid),
      lower(other.lower) {
}

void Relation::setColumns(Columns newColumns) {
  if (newColumns.size() != columns.size()) {
    throw std::logic_error("renaming must keep the number of columns");
  }
  columns = std::move(newColumns);
}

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
    if (relation.rows == Rows::CELLS && !relation.cells.empty()) {
      storedLines = relation.cells.data() + slot;
      stride = relation.stride();
    }
  }
}

Relation::Reader::Reader(const Relation& relation, std::size_t row)
    : relation(relation), row(row), layout(relation.layoutOf(row)) {
}

std::string_view Relation::Reader::firstOfItsLine(FieldSource source, std::size_t column) {
  if (source.slot == FieldSource::NO_SLOT) {
    return {};
  }
  if (source.slot >= CURSORS) {
    return relation.field(row, column);
  }
  new (storage[source.slot]) Block::Cursor(*relation.blocks[layout.slotBlocks[source.slot]],
                                           relation.lineOf(row, source.slot));
  made |= 1u << source.slot;
  return cursor(source.slot)[source.field];
}

bool Relation::Reader::sameBytesIn(std::size_t other) {
  if (&relation.layoutOf(other) != &layout || relation.width > CURSORS) {
    return false;
  }
  for (std::size_t c = 0; c < relation.getM(); ++c) {
    (*this)[c];
  }
  for (std::size_t slot = 0; slot < relation.width; ++slot) {
    if ((made & (1u << slot)) == 0) {
      continue;  // no column reads this slot
    }
    const Block& block = *relation.blocks[layout.slotBlocks[slot]];
    if (!cursor(slot).cutSameIn(block.lineText(relation.lineOf(other, slot)))) {
      return false;
    }
  }
  return true;
}

std::uint32_t Relation::stackedLineOf(std::size_t row, std::size_t slot) const {
  // A slot past a part's own is never read.
  if (row < lower.firstRow) {
    return slot < grid.size() ? grid[slot].lineOf(row) : 0;
  }
  return slot < lower.grid.size() ? lower.grid[slot].lineOf(row - lower.firstRow) : 0;
}

void Relation::keepRows(std::vector<std::uint32_t> positions) {
  if (rows == Rows::LINES || (rows == Rows::CELLS && stride() == 1)) {
    // A row is one line number (a position, for a block's own rows): each
    // position is replaced by it, in place. A select of a deep query keeps
    // rows so at every level.
    if (rows == Rows::CELLS) {
      for (std::uint32_t& position : positions) {
        position = cells[position];
      }
    }
    cells = std::move(positions);
    rows = Rows::CELLS;
    grid.clear();
    return;
  }
  // Only the layouts of the rows kept stay, so that a relation never holds
  // more layouts than rows: a product pairs every layout of one operand with
  // every layout of the other, and unions that drop rows would otherwise
  // multiply layouts no row uses. Rows left with one layout store none.
  const KeptLayouts keptLayouts = layoutsKeptBy(positions);
  const bool storesLayoutsNow = keptLayouts.count > 1;
  // A loop rather than a copy per row: a row is one to a few numbers, and a
  // memmove call for each would cost more than the copying.
  std::vector<std::uint32_t> kept;
  kept.reserve(positions.size() * (width + (storesLayoutsNow ? 1 : 0)));
  for (const std::uint32_t position : positions) {
    if (storesLayoutsNow) {
      kept.push_back(keptLayouts.renumbered[layoutNumber(position)]);
    }
    for (std::size_t slot = 0; slot < width; ++slot) {
      kept.push_back(lineOf(position, slot));
    }
  }
  if (storesLayouts()) {
    keepLayouts(keptLayouts);
  }
  cells = std::move(kept);
  rows = Rows::CELLS;
  grid.clear();
  lower = {};
}

Relation::KeptLayouts Relation::layoutsKeptBy(const std::vector<std::uint32_t>& positions) const {
  if (!storesLayouts()) {
    return {std::vector<std::uint32_t>(layouts.size(), 0),
            static_cast<std::uint32_t>(layouts.size())};
  }
  KeptLayouts kept{std::vector<std::uint32_t>(layouts.size(), KeptLayouts::UNUSED), 0};
  for (const std::uint32_t position : positions) {
    kept.renumbered[layoutNumber(position)] = 0;
  }
  for (std::uint32_t& number : kept.renumbered) {
    if (number != KeptLayouts::UNUSED) {
      number = kept.count++;
    }
  }
  return kept;
}

void Relation::keepLayouts(const KeptLayouts& kept) {
  std::vector<Layout> used;
  for (std::size_t k = 0; k < layouts.size(); ++k) {
    if (kept.renumbered[k] != KeptLayouts::UNUSED) {
      used.push_back(std::move(layouts[k]));
    }
  }
  if (used.empty()) {
    // No rows: the columns still need a layout to be read under.
    used.push_back(std::move(layouts[0]));
  }
  layouts = std::move(used);
}

void Relation::keepColumns(const std::vector<std::size_t>& positions) {
  Columns chosen;
  for (const std::size_t position : positions) {
    chosen.push_back(columns[position]);
  }
  columns = std::move(chosen);
  for (Layout& layout : layouts) {
    std::vector<FieldSource> sources;
    for (const std::size_t position : positions) {
      sources.push_back(layout.columnSources[position]);
    }
    layout.columnSources = std::move(sources);
  }
}

std::uint32_t Relation::blockIndex(const std::shared_ptr<const Block>& block) {
  const auto known = std::find(blocks.begin(), blocks.end(), block);
  if (known != blocks.end()) {
    return static_cast<std::uint32_t>(known - blocks.begin());
  }
  blocks.push_back(block);
  return static_cast<std::uint32_t>(blocks.size() - 1);
}

Relation::Layout Relation::adopt(const Relation& from, const Layout& layout) {
  Layout adopted = layout;
  for (std::uint32_t& block : adopted.slotBlocks) {
    block = blockIndex(from.blocks[block]);
  }
  return adopted;
}

void Relation::appendRow(const Relation& from, std::size_t row,
                         const std::vector<std::uint32_t>& layoutMap) {
  if (storesLayouts()) {
    cells.push_back(layoutMap[from.layoutNumber(row)]);
  }
  for (std::size_t slot = 0; slot < width; ++slot) {
    // Slots that a row's layout does not have are never read.
    cells.push_back(slot < from.width ? from.lineOf(row, slot) : 0);
  }
}

Relation Relation::product(const Relation& a, const Relation& b) {
  Relation result;
  result.columns = a.columns;
  result.columns.insert(result.columns.end(), b.columns.begin(), b.columns.end());
  result.width = a.width + b.width;
  // The layout of a pair of rows is the pair of their layouts, a's slots
  // then b's after them, numbered a's first. An operand holds no more
  // layouts than rows, or one (see keepRows), so a product holds no more
  // layouts than rows either; one of no rows keeps a layout of each
  // operand.
  const bool noRows = a.getN() == 0 || b.getN() == 0;
  const std::size_t layoutsOfA = noRows ? 1 : a.layouts.size();
  const std::size_t layoutsOfB = noRows ? 1 : b.layouts.size();
  std::vector<Layout> fromB;
  for (std::size_t k = 0; k < layoutsOfB; ++k) {
    fromB.push_back(result.adopt(b, b.layouts[k]));
  }
  for (std::size_t k = 0; k < layoutsOfA; ++k) {
    const Layout fromA = result.adopt(a, a.layouts[k]);
    for (const Layout& second : fromB) {
      Layout both = fromA;
      both.slotBlocks.resize(a.width, 0);
      both.slotBlocks.insert(both.slotBlocks.end(), second.slotBlocks.begin(),
                             second.slotBlocks.end());
      for (FieldSource source : second.columnSources) {
        if (source.slot != FieldSource::NO_SLOT) {
          source.slot = static_cast<std::uint16_t>(source.slot + a.width);
        }
        both.columnSources.push_back(source);
      }
      result.layouts.push_back(std::move(both));
    }
  }
  if (a.isGrid() && b.isGrid()) {
    // Every row of a with every row of b, each a combination of lines: so
    // is the product, a's slots outermost.
    result.rows = Rows::GRID;
    for (GridSlot slot : a.grid) {
      slot.rowsPerLine *= static_cast<std::uint32_t>(b.getN());
      result.grid.push_back(slot);
    }
    result.grid.insert(result.grid.end(), b.grid.begin(), b.grid.end());
    return result;
  }
  // Counted once: counting rows in cells divides, and the loops would
  // count again at every row.
  const std::size_t rowsOfA = a.getN();
  const std::size_t rowsOfB = b.getN();
  result.cells.reserve(rowsOfA * rowsOfB * result.stride());
  for (std::size_t i = 0; i < rowsOfA; ++i) {
    for (std::size_t j = 0; j < rowsOfB; ++j) {
      if (result.storesLayouts()) {
        result.cells.push_back(
            static_cast<std::uint32_t>(a.layoutNumber(i) * layoutsOfB + b.layoutNumber(j)));
      }
      for (std::size_t slot = 0; slot < a.width; ++slot) {
        result.cells.push_back(a.lineOf(i, slot));
      }
      for (std::size_t slot = 0; slot < b.width; ++slot) {
        result.cells.push_back(b.lineOf(j, slot));
      }
    }
  }
  return result;
}

Relation Relation::concatenate(Relation a, Relation b) {
  Relation result;
  result.columns = a.columns;
  result.width = std::max(a.width, b.width);
  // Layouts that both operands have are taken once. They are looked up in
  // a map: operands of thousands of layouts (unions under products) would
  // make searching the list quadratic.
  std::map<Layout, std::uint32_t> known;
  const auto numberOf = [&](Layout layout) {
    const auto [at, added] =
        known.try_emplace(layout, static_cast<std::uint32_t>(result.layouts.size()));
    if (added) {
      result.layouts.push_back(std::move(layout));
    }
    return at->second;
  };
  std::vector<std::uint32_t> fromA;
  for (const Layout& layout : a.layouts) {
    fromA.push_back(numberOf(result.adopt(a, layout)));
  }
  std::vector<std::uint32_t> fromB;
  for (const Layout& layout : b.layouts) {
    Layout adopted = result.adopt(b, layout);
    adopted.columnSources.resize(a.getM());
    fromB.push_back(numberOf(std::move(adopted)));
  }
  if (a.isGrid() && b.isGrid()) {
    // A grid holds one layout.
    result.rows = Rows::STACKED;
    result.grid = a.grid;
    result.lower = {a.getN(), {fromA[0], fromB[0]}, b.grid};
    return result;
  }
  const std::size_t rowsOfA = a.getN();
  const std::size_t rowsOfB = b.getN();
  result.cells.reserve((rowsOfA + rowsOfB) * result.stride());
  for (std::size_t row = 0; row < rowsOfA; ++row) {
    result.appendRow(a, row, fromA);
  }
  for (std::size_t row = 0; row < rowsOfB; ++row) {
    result.appendRow(b, row, fromB);
  }
  return result;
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

void Relation::bubbleSort() {
  std::vector<std::uint32_t> order(getN());
  std::iota(order.begin(), order.end(), 0);
  keepRows(sortPositions(std::move(order)).positions);
}

std::vector<Relation::Span> Relation::spansOf(const Layout& layout) const {
  std::vector<Span> spans;
  for (std::size_t c = 0; c < getM(); ++c) {
    const FieldSource source = layout.columnSources[c];
    if (c > 0 && source.slot != FieldSource::NO_SLOT &&
        source.slot == layout.columnSources[c - 1].slot &&
        source.field == layout.columnSources[c - 1].field + 1) {
      ++spans.back().count;
    } else {
      spans.push_back({c, 1});
    }
  }
  return spans;
}

namespace {

// The text of a result block, gathered a piece at a time so that a large
// result is never held whole; a small piece touches few fresh pages, and
// writing it costs the same per byte. Appends are plain copies into the
// piece: a std::string's, which check its room and end its text at every
// one, cost `product` 0.4 million instructions more, a ninth of its
// writing.
class Pieces {
 public:
  explicit Pieces(const Sink& sink)
      : sink(sink), piece(std::make_unique_for_overwrite<char[]>(SIZE)) {}
  void append(std::string_view text) {
    // An empty field's view may have no bytes to point at, which memcpy
    // may not be given.
    if (text.empty()) {
      return;
    }
    if (text.size() > SIZE - used) {
      flush();
      if (text.size() > SIZE) {
        sink(text);
        return;
      }
    }
    std::memcpy(piece.get() + used, text.data(), text.size());
    used += text.size();
  }
  void append(char c) {
    if (used == SIZE) {
      flush();
    }
    piece[used++] = c;
  }
  void flush() {
    sink(std::string_view(piece.get(), used));
    used = 0;
  }

 private:
  static constexpr std::size_t SIZE = 16 * 1024;
  const Sink& sink;
  std::unique_ptr<char[]> piece;
  std::size_t used = 0;
};

}  // namespace

void Relation::write(const Sink& sink) const {
  Pieces out(sink);
  out.append(name);
  out.append(definitionsOf(columns));
  out.append('\n');
  std::vector<std::vector<Span>> spans;
  for (const Layout& layout : layouts) {
    spans.push_back(spansOf(layout));
  }
  const std::size_t n = getN();
  for (std::size_t row = 0; row < n; ++row) {
    const Layout& layout = layoutOf(row);
    // Cheap to make: it cuts nothing until asked (an optional would clear
    // its 2 KiB of storage for every row).
    Reader fields(*this, row);
    for (const Span& span : spans[layoutNumber(row)]) {
      if (span.first > 0) {
        out.append(',');
      }
      const FieldSource source = layout.columnSources[span.first];
      // A single field is cut by the row's reader, which cuts its line once.
      const std::optional<std::string_view> text =
          source.slot == FieldSource::NO_SLOT || span.count == 1
              ? std::nullopt
              : blocks[layout.slotBlocks[source.slot]]->fieldsAsWritten(lineOf(row, source.slot),
                                                                        source.field, span.count);
      if (text) {
        out.append(*text);
        continue;
      }
      for (std::size_t c = span.first; c < span.first + span.count; ++c) {
        if (c > span.first) {
          out.append(',');
        }
        out.append(fields[c]);
      }
    }
    out.append('\n');
  }
  out.flush();
}

}  // namespace raeval
