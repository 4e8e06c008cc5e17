#include <algorithm>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

#include "store/table/Limits.h"
#include "store/table/Interruption.h"
#include "store/table/Relation.h"
#include "store/table/Text.h"

// Sorting rows, a column at a time.
//
// A comparison sort of whole rows cuts the fields it compares out of two
// lines at every comparison, a dozen times a row. Here each row's field is
// cut once per column it is sorted by: a group of rows equal so far is
// sorted by a number per row read from the next column (most significant
// first), and the rows that still tie form smaller groups for the column
// after. The order is that of compare, exactly, and the rows that still tie
// after the last column hold the same texts: the repeats that project drops
// and union and minus pair off, found without comparing a row with another.

namespace raeval {

namespace {

// What a group is sorted by at one step: a column, by its value (an int
// column in the first pass) or by its bytes.
struct SortStep {
  std::size_t column;
  bool byBytes;
};

// compare's order as steps: every column by type, then, to order rows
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

// A field's key, a number that orders fields as the step does. A text's is
// its first KEY_BYTES bytes, the first most significant, padded with zeros,
// with its length, LONGER_THAN_KEY standing for any length past KEY_BYTES.
// Keys then lengths order texts as compareBytes does; texts of equal keys
// and lengths up to KEY_BYTES are equal, and longer ones are told apart by
// comparing them whole.
constexpr std::uint32_t KEY_BYTES = 8;
constexpr std::uint32_t LONGER_THAN_KEY = KEY_BYTES + 1;

struct Key {
  std::uint64_t bytes = 0;
  std::uint32_t length = 0;  // at most LONGER_THAN_KEY
};
static_assert(KEY_BYTES == sizeof Key::bytes);

Key bytesKey(std::string_view text) {
  Key key;
  for (std::size_t i = 0; i < KEY_BYTES; ++i) {
    key.bytes = key.bytes << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  }
  key.length = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), LONGER_THAN_KEY));
  return key;
}

// An int's key is its value, whole: ints of equal keys are equal, so their
// length is left at zero.
Key valueKey(std::string_view text) {
  // Flipping the sign bit orders signed values as unsigned ones.
  constexpr std::uint64_t SIGN_BIT = std::uint64_t{1} << 63;
  return {static_cast<std::uint64_t>(toInteger(text)) ^ SIGN_BIT, 0};
}

// A row of a group being sorted by keys: its key, as two halves, then its
// key's length and the row packed into one number, the length in the bits
// above the row's ROW_BITS, so that comparing that number orders rows of
// equal keys by length and then by position. Twelve bytes, no padding: the
// scratch space is fresh memory, whose every page costs as much as sorting a
// few hundred rows.
constexpr unsigned ROW_BITS = 28;
constexpr std::uint32_t ROW_MASK = (std::uint32_t{1} << ROW_BITS) - 1;
static_assert(LONGER_THAN_KEY < std::uint32_t{1} << (32 - ROW_BITS));
// A union sorts the rows of both its operands, each within the row limit.
static_assert(2 * MOST_ROWS <= ROW_MASK);

struct Keyed {
  std::uint32_t keyHigh;
  std::uint32_t keyLow;
  std::uint32_t lengthAndRow;

  Keyed(Key key, std::uint32_t row)
      : keyHigh(static_cast<std::uint32_t>(key.bytes >> 32)),
        keyLow(static_cast<std::uint32_t>(key.bytes)),
        lengthAndRow(key.length << ROW_BITS | row) {}
  std::uint64_t key() const { return std::uint64_t{keyHigh} << 32 | keyLow; }
  std::uint32_t row() const { return lengthAndRow & ROW_MASK; }
  std::uint32_t length() const { return lengthAndRow >> ROW_BITS; }
  bool operator<(const Keyed& other) const {
    return keyHigh != other.keyHigh ? keyHigh < other.keyHigh
           : keyLow != other.keyLow ? keyLow < other.keyLow
                                    : lengthAndRow < other.lengthAndRow;
  }
  bool sameKey(const Keyed& other) const {
    return keyHigh == other.keyHigh && keyLow == other.keyLow && length() == other.length();
  }
};

// A row of a group of long texts being sorted: its text, then the row.
struct Texted {
  std::string_view text;
  std::uint32_t position;

  std::uint32_t row() const { return position; }
  bool operator<(const Texted& other) const {
    const int order = compareBytes(text, other.text);
    return order != 0 ? order < 0 : position < other.position;
  }
};

// Rows at positions [begin, end) that are equal up to step `step`; when
// `longTexts`, also in that step's column as far as its first KEY_BYTES
// bytes, each of them having more.
struct Group {
  std::uint32_t begin;
  std::uint32_t end;
  std::uint32_t step;
  bool longTexts;
};

// Sorts a relation's row positions into compare's order, one group of rows
// at a time. Each group waiting in `groups` is sorted by one step, and the
// runs of its rows that still tie become groups of the next step; a pair, or
// a run past the last step, is settled at once (see settle).
class RowSorter {
 public:
  RowSorter(const Relation& relation, std::vector<std::uint32_t> positions);

  // Sorts every group, then hands over the positions and their repeat flags.
  Relation::Sorted sortAll() &&;

 private:
  void settle(const Group& group);
  void markRepeats(const Group& group);
  void orderPair(const Group& group);
  void sortGroup(const Group& group);
  void readKeys(const Group& group, const SortStep& step);
  bool countingSort(const Group& group);
  void keySort(const Group& group);
  void longTextSort(const Group& group);
  template <class Entry, class Tie, class GroupOfRun>
  void splitTies(const Group& group, const std::vector<Entry>& sorted, Tie tie,
                 GroupOfRun groupOfRun);

  const Relation& relation;
  const std::vector<SortStep> steps;
  std::vector<std::uint32_t> positions;
  std::vector<bool> repeatsPrevious;
  std::vector<Group> groups;  // the groups still to be sorted
  // Scratch space, kept from one group to the next so that it is allocated
  // once, not per group.
  std::vector<Keyed> keyed;
  std::vector<Texted> texted;
  std::vector<std::uint32_t> ends;
};

// Rows that tie stay in ascending order of position: the positions start
// in order, each sort by keys or texts breaks ties by row, and a counting
// sort or a pair keeps the order its rows come in.
RowSorter::RowSorter(const Relation& relation, std::vector<std::uint32_t> positions)
    : relation(relation),
      steps(sortSteps(relation.getColumns())),
      positions(std::move(positions)),
      repeatsPrevious(this->positions.size()) {
  if (relation.getN() >= (std::size_t{1} << ROW_BITS)) {
    throw std::length_error("too many rows to sort");
  }
  if (!std::is_sorted(this->positions.begin(), this->positions.end())) {
    std::sort(this->positions.begin(), this->positions.end());
  }
  keyed.reserve(this->positions.size());
}

Relation::Sorted RowSorter::sortAll() && {
  settle({0, static_cast<std::uint32_t>(positions.size()), 0, false});
  // Groups never overlap, so the order they are sorted in leaves the result
  // as it is; the last one set aside is the cheapest to take.
  while (!groups.empty()) {
    const Group group = groups.back();
    groups.pop_back();
    sortGroup(group);
  }
  return {std::move(positions), std::move(repeatsPrevious)};
}

// A group that has passed every step is done; a pair is ordered at once; a
// group of more rows is set aside to be sorted by its step.
void RowSorter::settle(const Group& group) {
  if (group.step == steps.size()) {
    markRepeats(group);
  } else if (group.end - group.begin > 2) {
    groups.push_back(group);
  } else if (group.end - group.begin == 2) {
    orderPair(group);
  }
}

// Rows equal through the last step hold the same texts.
void RowSorter::markRepeats(const Group& group) {
  for (std::size_t k = group.begin + 1; k < group.end; ++k) {
    repeatsPrevious[k] = true;
  }
}

// A pair is ordered by comparing it whole, which also tells whether it
// repeats: operands that share half their rows make thousands of pairs, each
// of which would take a step per column otherwise.
void RowSorter::orderPair(const Group& group) {
  const int order = relation.compare(positions[group.begin], positions[group.begin + 1]);
  if (order > 0) {
    std::swap(positions[group.begin], positions[group.begin + 1]);
  }
  repeatsPrevious[group.begin + 1] = order == 0;
}

// Long texts are compared whole; other fields go by keys, an int column's
// first by counting when its values are close enough.
void RowSorter::sortGroup(const Group& group) {
  stopIfInterrupted();
  if (group.longTexts) {
    longTextSort(group);
    return;
  }
  const SortStep& step = steps[group.step];
  readKeys(group, step);
  if (!step.byBytes && countingSort(group)) {
    return;
  }
  keySort(group);
}

// Each row's field is cut once for the step, into its key.
void RowSorter::readKeys(const Group& group, const SortStep& step) {
  keyed.clear();
  const Relation::ColumnFields fields(relation, step.column);
  for (std::size_t k = group.begin; k < group.end; ++k) {
    const std::string_view text = fields[positions[k]];
    keyed.emplace_back(step.byBytes ? bytesKey(text) : valueKey(text), positions[k]);
  }
}

// A group whose values (of an int column) span fewer numbers than it has
// rows, as ids and codes do, is sorted by counting: each row goes straight
// to its place, in two passes, where sorting by comparing takes a dozen.
// Rows of one
// value keep their order, ascending position, as the keys' ties order them.
// The counts take four bytes a value, less than the keys. False, having
// moved nothing, for values spread wider.
bool RowSorter::countingSort(const Group& group) {
  std::uint64_t least = keyed[0].key();
  std::uint64_t most = least;
  for (const Keyed& row : keyed) {
    least = std::min(least, row.key());
    most = std::max(most, row.key());
  }
  if (most - least >= keyed.size()) {
    return false;
  }
  ends.assign(most - least + 1, 0);
  for (const Keyed& row : keyed) {
    ++ends[row.key() - least];
  }
  for (std::uint32_t value = 0, begin = group.begin; value < ends.size(); ++value) {
    begin += std::exchange(ends[value], begin);
  }
  for (const Keyed& row : keyed) {
    positions[ends[row.key() - least]++] = row.row();
  }
  // Each entry now holds where its value's rows end.
  for (std::uint32_t begin = group.begin; const std::uint32_t end : ends) {
    if (end - begin > 1) {
      settle({begin, end, group.step + 1, false});
    }
    begin = end;
  }
  return true;
}

// Sorting by keys compares numbers rather than cutting fields again.
// Rows of equal keys are equal in the step's column and go on to the next,
// unless their texts are longer than their keys: those are sorted again by
// the same column, whole.
void RowSorter::keySort(const Group& group) {
  std::sort(keyed.begin(), keyed.end());
  splitTies(
      group, keyed, [](const Keyed& a, const Keyed& b) { return a.sameKey(b); },
      [&](std::uint32_t begin, std::uint32_t end, const Keyed& run) {
        const bool longTexts = run.length() == LONGER_THAN_KEY;
        return Group{begin, end, group.step + (longTexts ? 0u : 1u), longTexts};
      });
}

// Texts alike in their first KEY_BYTES bytes are sorted by comparing them
// whole, each cut once: cutting them again for every KEY_BYTES bytes would
// cost the square of their length.
void RowSorter::longTextSort(const Group& group) {
  texted.clear();
  const Relation::ColumnFields fields(relation, steps[group.step].column);
  for (std::size_t k = group.begin; k < group.end; ++k) {
    texted.push_back({fields[positions[k]], positions[k]});
  }
  std::sort(texted.begin(), texted.end());
  splitTies(
      group, texted, [](const Texted& a, const Texted& b) { return a.text == b.text; },
      [&](std::uint32_t begin, std::uint32_t end, const Texted&) {
        return Group{begin, end, group.step + 1, false};
      });
}

// Writes a sorted group's rows back in their order, each `sorted` entry
// having a row(), and settles each run of entries that `tie` as the group
// `groupOfRun` makes of it: the runs are found in the same pass that writes.
template <class Entry, class Tie, class GroupOfRun>
void RowSorter::splitTies(const Group& group, const std::vector<Entry>& sorted, Tie tie,
                          GroupOfRun groupOfRun) {
  const std::uint32_t size = group.end - group.begin;
  for (std::uint32_t k = 0, next = 0; k < size; k = next) {
    positions[group.begin + k] = sorted[k].row();
    for (next = k + 1; next < size && tie(sorted[next], sorted[k]); ++next) {
      positions[group.begin + next] = sorted[next].row();
    }
    if (next - k > 1) {
      settle(groupOfRun(group.begin + k, group.begin + next, sorted[k]));
    }
  }
}

}  // namespace

Relation::Sorted Relation::sortPositions(std::vector<std::uint32_t> positions) const {
  return RowSorter(*this, std::move(positions)).sortAll();
}

void Relation::bubbleSort() {
  std::vector<std::uint32_t> order(getN());
  std::iota(order.begin(), order.end(), 0);
  keepRows(sortPositions(std::move(order)).positions);
}

}  // namespace raeval
