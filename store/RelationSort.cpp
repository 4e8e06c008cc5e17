#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>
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
// the rows that still tie after the last column hold the same texts: the
// repeats that project drops and union and minus pair off, found without
// comparing a row with another.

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

// A row of a group being sorted: its key, then its remainder and the row in
// one number, so that rows of equal keys stay in the order of their
// positions. Three 32-bit numbers, no padding: every page of the scratch
// space (120 KiB for 10000 rows) is a fresh one.
constexpr unsigned ROW_BITS = 28;

struct Keyed {
  std::uint32_t high;
  std::uint32_t low;
  std::uint32_t tie;

  Keyed(Key key, std::uint32_t row)
      : high(static_cast<std::uint32_t>(key.bytes >> 32)),
        low(static_cast<std::uint32_t>(key.bytes)),
        tie(key.remaining << ROW_BITS | row) {}
  std::uint32_t row() const { return tie & ((1u << ROW_BITS) - 1); }
  std::uint32_t remaining() const { return tie >> ROW_BITS; }
  bool operator<(const Keyed& other) const {
    return high != other.high ? high < other.high
           : low != other.low ? low < other.low
                              : tie < other.tie;
  }
  bool sameKey(const Keyed& other) const {
    return high == other.high && low == other.low && remaining() == other.remaining();
  }
};

// Rows at positions [begin, end) that are equal up to step `step` (and, in
// that step's column, up to byte `offset`).
struct Group {
  std::uint32_t begin;
  std::uint32_t end;
  std::uint32_t step;
  std::uint32_t offset;
};

// A pair of rows is ordered by comparing them whole, which also tells
// whether they are the same: a union of operands that share half their
// rows makes thousands of pairs, each of which would take a step per column
// otherwise. (Larger groups cost more compared whole: comparisons cut the
// columns before the step again.)
constexpr std::size_t PAIR = 2;

}  // namespace

Relation::Sorted Relation::sortPositions(std::vector<std::uint32_t> positions) const {
  if (getN() >= (std::size_t{1} << ROW_BITS)) {
    throw std::length_error("too many rows to sort");
  }
  const std::vector<SortStep> steps = sortSteps(columns);
  std::vector<bool> repeatsPrevious(positions.size());
  std::vector<Keyed> keyed;
  keyed.reserve(positions.size());
  std::vector<Group> groups;
  // Sorts a group that is done or a pair; puts it aside to be sorted by the
  // next step otherwise.
  const auto sortOrSetAside = [&](const Group& group) {
    if (group.step == steps.size()) {
      // Rows equal through the last step hold the same texts.
      std::fill(repeatsPrevious.begin() + group.begin + 1, repeatsPrevious.begin() + group.end,
                true);
    } else if (group.end - group.begin > PAIR) {
      groups.push_back(group);
    } else if (group.end - group.begin == PAIR) {
      const int order = compare(positions[group.begin], positions[group.begin + 1]);
      if (order > 0) {
        std::swap(positions[group.begin], positions[group.begin + 1]);
      }
      repeatsPrevious[group.begin + 1] = order == 0;
    }
  };
  // Rows that tie stay in ascending order of position: the positions start
  // in order, and each step breaks ties by row.
  if (!std::is_sorted(positions.begin(), positions.end())) {
    std::sort(positions.begin(), positions.end());
  }
  sortOrSetAside({0, static_cast<std::uint32_t>(positions.size()), 0, 0});
  while (!groups.empty()) {
    const Group group = groups.back();
    groups.pop_back();
    const SortStep step = steps[group.step];
    keyed.clear();
    for (std::size_t k = group.begin; k < group.end; ++k) {
      const std::string_view text = field(positions[k], step.column);
      keyed.emplace_back(step.byBytes ? bytesKey(text, group.offset) : valueKey(text),
                         positions[k]);
    }
    std::sort(keyed.begin(), keyed.end());
    const std::uint32_t size = group.end - group.begin;
    for (std::uint32_t k = 0, next = 0; k < size; k = next) {
      positions[group.begin + k] = keyed[k].row();
      for (next = k + 1; next < size && keyed[next].sameKey(keyed[k]); ++next) {
        positions[group.begin + next] = keyed[next].row();
      }
      if (next - k > 1) {
        sortOrSetAside(
            keyed[k].remaining() == MORE
                ? Group{group.begin + k, group.begin + next, group.step, group.offset + CHUNK}
                : Group{group.begin + k, group.begin + next, group.step + 1, 0});
      }
    }
  }
  return {std::move(positions), std::move(repeatsPrevious)};
}

}  // namespace raeval
