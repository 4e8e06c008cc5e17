/*
 * Divides one relation by another by counting. The distinct rows of the second operand are
 * numbered, one pass over the first counts how many of those numbers each X meets, and an X stays
 * when its count equals the number of distinct divisor rows. Rows are matched through text keys,
 * so both sides must list their fields in the same order. The result starts as a projected, sorted
 * copy of the first operand, from which rows are then dropped.
 */
#include "operators/Divide.h"

#include <cstdint>
#include <numeric>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "driver/EvaluationContext.h"
#include "operators/Project.h"
#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"
#include "store/table/Interruption.h"

namespace raeval {

namespace {

// The texts of a row's fields at `positions`, joined by line feeds, which
// no field holds.
std::string keyOf(const Relation& relation, std::size_t row,
                  const std::vector<std::size_t>& positions) {
  // The line feed after each field keeps the borders apart: the fields a, bc and ab, c would
  // otherwise both give abc.
  std::string key;
  for (const std::size_t position : positions) {
    key.append(relation.field(row, position)).push_back('\n');
  }
  return key;
}

// The names of `columns`, each once, in order.
std::vector<std::string> distinctNames(const Columns& columns) {
  std::vector<std::string> names;
  for (const Column& column : columns) {
    if (std::find(names.begin(), names.end(), column.getName()) == names.end()) {
      names.push_back(column.getName());
    }
  }
  return names;
}

}  // namespace

Relation Divide::apply(Relation&& first, EvaluationContext& context) const {
  const Relation second = operands.right->getRelation(context);
  const Columns& dividend = first.getColumns();
  const Columns& divisor = second.getColumns();
  // Y: the second operand's names, each the last column of its name in
  // either operand; X: the first's other names.
  std::vector<std::size_t> yInFirst;
  std::vector<std::size_t> yInSecond;
  const std::vector<std::string> yNames = distinctNames(divisor);
  for (const std::string& name : yNames) {
    const std::size_t position = lastColumnNamed(dividend, name);
    if (position == NO_COLUMN) {
      throw Error("divide: the column " + quote(name) +
                      " of the second operand is no column of the first (its columns are " +
                      quotedList(namesOf(dividend)) +
                      "); every column of the divisor must be "
                      "one of the dividend",
                  operands.text);
    }
    // The two lists grow together, so entry i of each stands for the same name, and keys built
    // from them can be compared.
    yInFirst.push_back(position);
    yInSecond.push_back(lastColumnNamed(divisor, name));
    if ((dividend[position].getType() == INT_TYPE) !=
        (divisor[yInSecond.back()].getType() == INT_TYPE)) {
      context.warnings().add(WarningKind::IncompatibleColumns,
                             "the column " + quote(name) +
                                 " is int in one operand of divide and char in the other; their "
                                 "fields are compared as texts",
                             operands.text);
    }
  }
  std::vector<std::size_t> x;
  for (const std::string& name : distinctNames(dividend)) {
    if (std::find(yNames.begin(), yNames.end(), name) == yNames.end()) {
      x.push_back(lastColumnNamed(dividend, name));
    }
  }
  if (x.empty()) {
    throw Error(
        "divide: every column of the first operand is one of the second's, so the "
        "quotient would have no column; the first operand needs a column the second "
        "lacks",
        operands.text);
  }
  // Each row of the divisor, by its texts, numbered.
  std::unordered_map<std::string, std::uint32_t> divisorRows;
  for (std::size_t row = 0; row < second.getN(); ++row) {
    // The size is read before the insertion, so new rows get 0, 1, 2 and so on, and a repeated row
    // keeps its first number: rows 5, 7, 5 give two entries, numbered 0 and 1.
    divisorRows.try_emplace(keyOf(second, row, yInSecond),
                            static_cast<std::uint32_t>(divisorRows.size()));
  }
  // Each X of the dividend held with a row of the divisor, numbered, and
  // with how many of the divisor's rows it is held.
  struct HeldX {
    std::uint32_t number;
    std::size_t divisorRows = 0;
  };
  std::unordered_map<std::string, HeldX> heldWith;
  std::unordered_set<std::uint64_t> seen;  // (X, divisor row) pairs counted
  for (std::size_t row = 0; row < first.getN(); ++row) {
    if (row % ROWS_BETWEEN_LOOKS == 0) {
      stopIfInterrupted();
    }
    const auto found = divisorRows.find(keyOf(first, row, yInFirst));
    if (found == divisorRows.end()) {
      continue;
    }
    HeldX& held =
        heldWith
            .try_emplace(keyOf(first, row, x), HeldX{static_cast<std::uint32_t>(heldWith.size())})
            .first->second;
    // The X's number fills the high 32 bits and the divisor row's the low ones: X 2 with row 3 is
    // 2 * 4294967296 + 3. A pair met again is not counted, or an X holding one divisor row twice
    // would pass for one holding two.
    if (seen.insert(std::uint64_t{held.number} << 32 | found->second).second) {
      ++held.divisorRows;
    }
  }
  Relation quotient(first);
  quotient.keepColumns(x);
  quotient.setName("");
  quotient = distinctSorted(std::move(quotient));
  // keepColumns has renumbered the columns from 0, so the key over all of them equals the one
  // built from the first operand at x.
  std::vector<std::size_t> every(x.size());
  std::iota(every.begin(), every.end(), 0);
  std::vector<std::uint32_t> kept;
  for (std::size_t row = 0; row < quotient.getN(); ++row) {
    const auto held = heldWith.find(keyOf(quotient, row, every));
    // With an empty divisor no row was matched and heldWith is empty, so this test comes first and
    // keeps every X.
    if (divisorRows.empty() ||
        (held != heldWith.end() && held->second.divisorRows == divisorRows.size())) {
      kept.push_back(static_cast<std::uint32_t>(row));
    }
  }
  quotient.keepRows(std::move(kept));
  return quotient;
}

}  // namespace raeval
