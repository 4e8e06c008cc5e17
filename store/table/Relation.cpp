#include "store/table/Relation.h"

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <utility>

#include "store/table/Text.h"

namespace raeval {

Relation::Relation(std::shared_ptr<const Block> block)
    : columns(block->getColumns()), rows(BlockLines{static_cast<std::uint32_t>(block->getN())}) {
  Layout layout;
  layout.slotBlocks.push_back(0);
  for (std::size_t k = 0; k < columns.size(); ++k) {
    layout.columnSources.push_back({0, static_cast<std::uint16_t>(k)});
  }
  layouts.push_back(std::move(layout));
  blocks.push_back(std::move(block));
}

Relation::Relation(const Relation& other)
    : columns(other.columns), blocks(other.blocks), layouts(other.layouts), rows(other.rows) {
}

void Relation::setColumns(Columns newColumns) {
  if (newColumns.size() != columns.size()) {
    throw std::logic_error("renaming must keep the number of columns");
  }
  columns = std::move(newColumns);
}

void Relation::keepRows(std::vector<std::uint32_t> positions) {
  if (std::holds_alternative<BlockLines>(rows)) {
    // A row is its line: the positions are the lines. A select of a deep
    // query keeps rows so at every level.
    rows = Cells{1, std::move(positions), {}};
    return;
  }
  if (auto* cells = std::get_if<Cells>(&rows);
      cells != nullptr && cells->width == 1 && cells->layouts.empty()) {
    // A row is one line number: each position is replaced by it, in place.
    for (std::uint32_t& position : positions) {
      position = cells->lines[position];
    }
    cells->lines = std::move(positions);
    return;
  }
  // Only the layouts of the rows kept stay, so that a relation never holds
  // more layouts than rows: a product pairs every layout of one operand with
  // every layout of the other, and unions that drop rows would otherwise
  // multiply layouts no row uses. Rows left with one layout store none.
  const KeptLayouts keptLayouts = layoutsKeptBy(positions);
  Cells kept{slotCount(), {}, {}};
  kept.lines.reserve(positions.size() * kept.width);
  if (keptLayouts.count > 1) {
    kept.layouts.reserve(positions.size());
  }
  std::visit(
      [&](const auto& form) {
        for (const std::uint32_t position : positions) {
          if (keptLayouts.count > 1) {
            kept.layouts.push_back(keptLayouts.renumbered[form.layoutOf(position)]);
          }
          for (std::size_t slot = 0; slot < kept.width; ++slot) {
            kept.lines.push_back(form.lineOf(position, slot));
          }
        }
      },
      rows);
  if (storesLayouts()) {
    keepLayouts(keptLayouts);
  }
  rows = std::move(kept);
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

void Relation::appendRows(Cells& cells, const Relation& from,
                          const std::vector<std::uint32_t>& layoutMap) const {
  const std::size_t slotsOfFrom = from.slotCount();
  std::visit(
      [&](const auto& form) {
        for (std::size_t row = 0; row < form.rows(); ++row) {
          if (storesLayouts()) {
            cells.layouts.push_back(layoutMap[form.layoutOf(row)]);
          }
          // Slots that a row's layout does not have are never read.
          for (std::size_t slot = 0; slot < cells.width; ++slot) {
            cells.lines.push_back(slot < slotsOfFrom ? form.lineOf(row, slot) : 0);
          }
        }
      },
      from.rows);
}

namespace {

// The rows of a form as a grid, when they are one.
std::optional<Grid> asGrid(const RowForm& rows) {
  if (const auto* lines = std::get_if<BlockLines>(&rows)) {
    return Grid{{{lines->count, 1}}, 0};
  }
  if (const auto* grid = std::get_if<Grid>(&rows)) {
    return *grid;
  }
  return std::nullopt;
}

}  // namespace

std::size_t Relation::adoptPairedLayouts(const Relation& a, const Relation& b) {
  // The layout of a pair of rows is the pair of their layouts, a's slots
  // then b's after them, numbered a's first. An operand holds no more
  // layouts than rows, or one (see keepRows), so a product holds no more
  // layouts than rows either; one of no rows keeps a layout of each
  // operand.
  const bool noRows = a.getN() == 0 || b.getN() == 0;
  const std::size_t layoutsOfA = noRows ? 1 : a.layouts.size();
  const std::size_t layoutsOfB = noRows ? 1 : b.layouts.size();
  const std::size_t slotsOfA = a.slotCount();
  std::vector<Layout> fromB;
  for (std::size_t k = 0; k < layoutsOfB; ++k) {
    fromB.push_back(adopt(b, b.layouts[k]));
  }
  for (std::size_t k = 0; k < layoutsOfA; ++k) {
    const Layout fromA = adopt(a, a.layouts[k]);
    for (const Layout& second : fromB) {
      Layout both = fromA;
      both.slotBlocks.resize(slotsOfA, 0);
      both.slotBlocks.insert(both.slotBlocks.end(), second.slotBlocks.begin(),
                             second.slotBlocks.end());
      for (FieldSource source : second.columnSources) {
        if (source.slot != FieldSource::NO_SLOT) {
          source.slot = static_cast<std::uint16_t>(source.slot + slotsOfA);
        }
        both.columnSources.push_back(source);
      }
      layouts.push_back(std::move(both));
    }
  }
  return layoutsOfB;
}

Relation Relation::product(const Relation& a, const Relation& b) {
  Relation result;
  result.columns = a.columns;
  result.columns.insert(result.columns.end(), b.columns.begin(), b.columns.end());
  const std::size_t layoutsOfB = result.adoptPairedLayouts(a, b);
  const std::optional<Grid> gridOfA = asGrid(a.rows);
  const std::optional<Grid> gridOfB = asGrid(b.rows);
  if (gridOfA && gridOfB) {
    // Every row of a with every row of b, each a combination of lines: so
    // is the product, a's slots outermost.
    Grid grid{{}, 0};
    for (Grid::Slot slot : gridOfA->slotLines) {
      slot.rowsPerLine *= static_cast<std::uint32_t>(b.getN());
      grid.slotLines.push_back(slot);
    }
    grid.slotLines.insert(grid.slotLines.end(), gridOfB->slotLines.begin(),
                          gridOfB->slotLines.end());
    result.rows = std::move(grid);
    return result;
  }
  const std::size_t slotsOfA = a.slotCount();
  Cells cells{slotsOfA + b.slotCount(), {}, {}};
  const std::size_t rowsOfA = a.getN();
  const std::size_t rowsOfB = b.getN();
  cells.lines.reserve(rowsOfA * rowsOfB * cells.width);
  if (result.storesLayouts()) {
    cells.layouts.reserve(rowsOfA * rowsOfB);
  }
  std::visit(
      [&](const auto& first, const auto& second) {
        std::size_t pairsSinceLook = 0;
        for (std::size_t i = 0; i < rowsOfA; ++i) {
          if ((pairsSinceLook += rowsOfB) >= ROWS_BETWEEN_LOOKS) {
            pairsSinceLook = 0;
            stopIfInterrupted();
          }
          for (std::size_t j = 0; j < rowsOfB; ++j) {
            if (result.storesLayouts()) {
              cells.layouts.push_back(
                  static_cast<std::uint32_t>(first.layoutOf(i) * layoutsOfB + second.layoutOf(j)));
            }
            for (std::size_t slot = 0; slot < slotsOfA; ++slot) {
              cells.lines.push_back(first.lineOf(i, slot));
            }
            for (std::size_t slot = 0; slot < second.slots(); ++slot) {
              cells.lines.push_back(second.lineOf(j, slot));
            }
          }
        }
      },
      a.rows, b.rows);
  result.rows = std::move(cells);
  return result;
}

Relation::Pairs::Pairs(const Relation& a, const Relation& b, std::size_t count)
    : a(a), b(b), layoutsOfB(0), slotsOfA(a.slotCount()), cells{0, {}, {}} {
  result.columns = a.columns;
  result.columns.insert(result.columns.end(), b.columns.begin(), b.columns.end());
  layoutsOfB = result.adoptPairedLayouts(a, b);
  cells.width = slotsOfA + b.slotCount();
  cells.lines.reserve(count * cells.width);
  if (result.storesLayouts()) {
    cells.layouts.reserve(count);
  }
}

void Relation::Pairs::add(std::uint32_t rowOfA, std::uint32_t rowOfB) {
  std::visit(
      [&](const auto& first, const auto& second) {
        if (result.storesLayouts()) {
          cells.layouts.push_back(static_cast<std::uint32_t>(first.layoutOf(rowOfA) * layoutsOfB +
                                                             second.layoutOf(rowOfB)));
        }
        for (std::size_t slot = 0; slot < slotsOfA; ++slot) {
          cells.lines.push_back(first.lineOf(rowOfA, slot));
        }
        for (std::size_t slot = 0; slot < second.slots(); ++slot) {
          cells.lines.push_back(second.lineOf(rowOfB, slot));
        }
      },
      a.rows, b.rows);
}

Relation Relation::Pairs::done() && {
  const std::size_t count = cells.rows();
  result.rows = std::move(cells);
  if (result.storesLayouts()) {
    // Only the layouts of the pairs kept stay, as keepRows keeps them.
    std::vector<std::uint32_t> every(count);
    std::iota(every.begin(), every.end(), 0);
    result.keepRows(std::move(every));
  }
  return std::move(result);
}

Relation Relation::concatenate(Relation a, Relation b) {
  Relation result;
  result.columns = a.columns;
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
  std::optional<Grid> gridOfA = asGrid(a.rows);
  std::optional<Grid> gridOfB = asGrid(b.rows);
  if (gridOfA && gridOfB) {
    // A grid holds one layout.
    gridOfA->layout = fromA[0];
    gridOfB->layout = fromB[0];
    result.rows = Stacked{*std::move(gridOfA), *std::move(gridOfB)};
    return result;
  }
  Cells cells{std::max(a.slotCount(), b.slotCount()), {}, {}};
  cells.lines.reserve((a.getN() + b.getN()) * cells.width);
  result.appendRows(cells, a, fromA);
  result.appendRows(cells, b, fromB);
  result.rows = std::move(cells);
  return result;
}

}  // namespace raeval
