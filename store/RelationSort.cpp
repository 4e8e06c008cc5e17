#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "store/Relation.h"
#include "store/Text.h"

// Sorting rows, a column at a time.
//
// A comparison sort that compares whole rows cuts the fields it needs out of
// two lines at every comparison: for 10000 rows of 50 columns whose first
// columns hold few values, that was 140 million instructions, most of a
// run. Here each row's field is cut once per column it is sorted by: a group
// of rows equal so far is sorted by a number per row read from the next
// column (most significant first), and the rows that still tie form smaller
// groups for the column after. The order is that of precedes, exactly, and
// the rows that still tie after the last column are the repeats a project
// drops, found without comparing a row with another.

namespace raeval {

namespace {

// What a group is sorted by at one step: a column, by its value (an int
// column in the first pass) or by its bytes.
struct SortStep {
  std::size_t column;
  bool byBytes;
};

// precedes' order as steps: every column by type, then, to order rows
// whose ints are equal but written differently (7 and 07), the int columns
// by their bytes. Char columns need no second step: equal is identical.
std::vector<SortStep> sortSteps(const Columns& columns) {
  std::vector<SortStep> steps;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    steps.push_back({c, columns[c].getType() != INT_TYPE});
  }
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].getType() == INT_TYPE) {
      steps.push_back({c, true});
    }
  }
  return steps;
}

// A text's key from byte `offset` on: its next eight bytes, the first most
// significant, padded with zeros; and how many bytes remain, MORE standing
// for more than eight. Keys then remainders order texts as compareBytes
// does; texts of equal keys and remainders up to eight are equal, those of
// MORE are told apart by the bytes after these eight.
constexpr std::uint32_t CHUNK = 8;
constexpr std::uint32_t MORE = CHUNK + 1;

struct Key {
  std::uint64_t bytes = 0;
  std::uint32_t remaining = 0;
};

Key bytesKey(std::string_view text, std::size_t offset) {
  Key key;
  for (std::size_t i = offset; i < offset + CHUNK; ++i) {
    key.bytes = key.bytes << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  }
  key.remaining = static_cast<std::uint32_t>(
      std::min<std::size_t>(text.size() - std::min(offset, text.size()), MORE));
  return key;
}

Key valueKey(std::string_view text) {
  // Flipping the sign bit orders signed values as unsigned ones.
  return {static_cast<std::uint64_t>(toInteger(text)) ^ (std::uint64_t{1} << 63), 0};
}

// A row of a group being sorted: its key, then its remainder and its index
// in the group in one number (so that rows of equal keys keep their order),
// and the row.
constexpr unsigned INDEX_BITS = 28;

struct Keyed {
  std::uint64_t bytes;
  std::uint32_t tie;
  std::uint32_t row;

  std::uint32_t remaining() const { return tie >> INDEX_BITS; }
  bool operator<(const Keyed& other) const {
    return bytes != other.bytes ? bytes < other.bytes : tie < other.tie;
  }
  bool sameKey(const Keyed& other) const {
    return bytes == other.bytes && remaining() == other.remaining();
  }
};

// Rows at positions [begin, end) that are equal up to step `step` (and, in
// that step's column, up to byte `offset`).
struct Group {
  std::size_t begin;
  std::size_t end;
  std::size_t step;
  std::size_t offset;
};

// Marks a repeated row to be dropped once the sort is done.
constexpr std::uint32_t DROPPED = static_cast<std::uint32_t>(-1);

}  // namespace

std::vector<std::uint32_t> Relation::sortedPositions(std::vector<std::uint32_t> positions,
                                                     Repeats repeats) const {
  if (positions.size() >= (std::size_t{1} << INDEX_BITS)) {
    throw std::length_error("too many rows to sort");
  }
  const std::vector<SortStep> steps = sortSteps(columns);
  std::vector<Keyed> keyed(positions.size());
  std::vector<Group> groups{{0, positions.size(), 0, 0}};
  while (!groups.empty()) {
    const Group group = groups.back();
    groups.pop_back();
    const std::size_t size = group.end - group.begin;
    if (size < 2) {
      continue;
    }
    // Rows equal through the last step hold the same texts.
    if (group.step == steps.size()) {
      if (repeats == Repeats::Drop) {
        std::fill(positions.begin() + static_cast<std::ptrdiff_t>(group.begin + 1),
                  positions.begin() + static_cast<std::ptrdiff_t>(group.end), DROPPED);
      }
      continue;
    }
    const SortStep step = steps[group.step];
    for (std::size_t k = 0; k < size; ++k) {
      const std::uint32_t row = positions[group.begin + k];
      const std::string_view text = field(row, step.column);
      const Key key = step.byBytes ? bytesKey(text, group.offset) : valueKey(text);
      keyed[k] = {key.bytes, key.remaining << INDEX_BITS | static_cast<std::uint32_t>(k), row};
    }
    const auto sorted = keyed.begin() + static_cast<std::ptrdiff_t>(size);
    std::sort(keyed.begin(), sorted);
    for (std::size_t k = 0, next = 0; k < size; k = next) {
      positions[group.begin + k] = keyed[k].row;
      for (next = k + 1; next < size && keyed[next].sameKey(keyed[k]); ++next) {
        positions[group.begin + next] = keyed[next].row;
      }
      if (next - k > 1) {
        groups.push_back(
            keyed[k].remaining() == MORE
                ? Group{group.begin + k, group.begin + next, group.step, group.offset + CHUNK}
                : Group{group.begin + k, group.begin + next, group.step + 1, 0});
      }
    }
  }
  std::erase(positions, DROPPED);
  return positions;
}

}  // namespace raeval
