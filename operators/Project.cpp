#include "operators/Project.h"

#include "driver/EvaluationContext.h"

#include <cstdint>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "operators/ColumnNames.h"
#include "store/messages/Diagnostics.h"
#include "store/table/Text.h"

namespace raeval {

Arguments Project::split(std::string_view arguments, const ParseContext& context) {
  const auto [operand, list] = context.splitAtFirst(
      arguments, "project", "takes an expression and column names: project(E, c1, ..., ck)");
  return {arguments, operand, list};
}

std::size_t lastColumnNamed(const Columns& columns, std::string_view name) {
  for (std::size_t j = columns.size(); j-- > 0;) {
    if (columns[j].getName() == name) {
      return j;
    }
  }
  return NO_COLUMN;
}

Project::Project(std::unique_ptr<Expression> operand, const Arguments& arguments,
                 ParseContext& context)
    : Expression(arguments.call),
      expr(std::move(operand)),
      names(columnNames(arguments.rest, "project", context.getLimits().columns)) {
}

namespace {

// A slot of the table of distinct rows, which is open-addressed over row
// positions, so that nothing is allocated per row.
struct Slot {
  static constexpr std::uint32_t EMPTY = static_cast<std::uint32_t>(-1);
  std::uint32_t hash = 0;
  std::uint32_t position = EMPTY;  // EMPTY when the slot is free
};

// The table's slots in a table twice its size. They hold distinct rows, so
// each goes to the first free slot from its hash without comparing rows.
std::vector<Slot> grown(const std::vector<Slot>& table) {
  std::vector<Slot> larger(2 * table.size());
  for (const Slot& slot : table) {
    if (slot.position != Slot::EMPTY) {
      std::size_t at = slot.hash & (larger.size() - 1);
      while (larger[at].position != Slot::EMPTY) {
        at = (at + 1) & (larger.size() - 1);
      }
      larger[at] = slot;
    }
  }
  return larger;
}

// Whether the first `seen` of `n` rows, `distinct` of them distinct, say
// that more than half of all will be. Of rows drawn from D texts, the first
// s hold about s(1 - s/2D) distinct ones while s is well below D: all but a
// 32nd of the first 32nd being distinct, or all but an eighth of the first
// eighth, says that D passes n/2. The earlier look spares most of the work
// on rows that are all distinct (a wide relation's hash cuts every field).
bool mostWillBeDistinct(std::size_t distinct, std::size_t seen, std::size_t n) {
  return (seen == n / 32 && 32 * distinct > 31 * seen) ||
         (seen == n / 8 && 8 * distinct > 7 * seen);
}

// The position of the first row of each combination of texts, in row
// order; none once more than half of the rows are distinct, where sorting
// them all and dropping repeats is cheaper, or when the first rows say
// that more than half will be (hashing them first would be work thrown
// away). The table grows with the distinct rows, not with all.
std::optional<std::vector<std::uint32_t>> firstOfEachText(const Relation& relation) {
  constexpr std::size_t FIRST_SIZE = 16;
  // Below this many rows the choice does not matter.
  constexpr std::size_t SMALL = 64;
  std::vector<Slot> table(FIRST_SIZE);
  std::vector<std::uint32_t> firsts;
  // The slot that holds a row of the same texts as `fields`, or the free
  // one where that row goes. The row is cut once, for its hash and every
  // comparison.
  const auto slotFor = [&](std::uint32_t hash, Relation::Reader& fields) -> Slot& {
    std::size_t at = hash & (table.size() - 1);
    while (table[at].position != Slot::EMPTY) {
      if (table[at].hash == hash && relation.sameTexts(fields, table[at].position)) {
        break;
      }
      at = (at + 1) & (table.size() - 1);
    }
    return table[at];
  };
  const std::size_t n = relation.getN();
  for (std::uint32_t row = 0; row < n; ++row) {
    if (row % ROWS_BETWEEN_LOOKS == 0) {
      stopIfInterrupted();
    }
    Relation::Reader fields(relation, row);
    const auto hash = static_cast<std::uint32_t>(relation.hashTexts(fields));
    Slot& slot = slotFor(hash, fields);
    if (slot.position == Slot::EMPTY) {
      slot = {hash, row};
      firsts.push_back(row);
      if (2 * firsts.size() > table.size()) {
        table = grown(table);
      }
    }
    const std::size_t seen = row + 1;
    const bool mostDistinct = 2 * firsts.size() > n || mostWillBeDistinct(firsts.size(), seen, n);
    if (mostDistinct && n > SMALL) {
      return std::nullopt;
    }
  }
  return firsts;
}

Error noSuchColumn(std::string_view name, const Columns& columns) {
  if (name.empty()) {
    return Error("project: a column name is empty; is there a comma too many?", name);
  }
  const std::vector<std::string> names = namesOf(columns);
  return Error("project: no column is named " + quote(name) + " (the columns are " +
                   quotedList(names) + ")" + didYouMean(name, names),
               name);
}

}  // namespace

Relation Project::apply(Relation&& relation, EvaluationContext& context) const {
  const Columns& source = relation.getColumns();
  std::vector<std::size_t> positions;
  for (const std::string_view name : names) {
    const std::size_t position = lastColumnNamed(source, name);
    if (position == NO_COLUMN) {
      throw noSuchColumn(name, source);
    }
    if (const std::size_t count = countNamed(source, name); count > 1) {
      context.warnings().add(WarningKind::AmbiguousName,
                             quote(name) + " names " + std::to_string(count) +
                                 " columns; project takes the last of them",
                             name);
    }
    positions.push_back(position);
  }
  relation.keepColumns(positions);
  relation.setName("");
  return distinctSorted(std::move(relation));
}

Relation distinctSorted(Relation relation) {
  // Few distinct rows are found by hashing, and then sorted; many by
  // sorting all rows, which finds the repeats on the way. Both keep the
  // first of equal rows.
  if (auto firsts = firstOfEachText(relation)) {
    relation.keepRows(*std::move(firsts));
    relation.bubbleSort();
    return relation;
  }
  std::vector<std::uint32_t> rows(relation.getN());
  std::iota(rows.begin(), rows.end(), 0);
  const Relation::Sorted sorted = relation.sortPositions(std::move(rows));
  std::vector<std::uint32_t> kept;
  for (std::size_t k = 0; k < sorted.positions.size(); ++k) {
    if (!sorted.repeatsPrevious[k]) {
      kept.push_back(sorted.positions[k]);
    }
  }
  relation.keepRows(std::move(kept));
  return relation;
}

}  // namespace raeval
