#include "store/Relation.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>

#include "store/Error.h"
#include "store/Limits.h"

namespace raeval {

Relation::Relation() : columns(std::make_unique<Columns>()) {
}

Relation::Relation(const Relation& other) : columns(std::make_unique<Columns>(*other.columns)) {
  rows.reserve(other.rows.size());
  for (const Row& row : other.rows) {
    addRow(row);
  }
}

void Relation::setColumns(Columns newColumns) {
  *columns = std::move(newColumns);
}

void Relation::addRow(Row row) {
  if (rows.size() >= MAX_ROW) {
    throw Error("a relation cannot hold more than " + std::to_string(MAX_ROW) + " rows");
  }
  row.setColumns(columns.get());
  row.dropSurplusFields();
  rows.push_back(std::move(row));
}

void Relation::bubbleSort() {
  // A sort compares each row many times: read the numbers of the int
  // columns once, then sort the positions of the rows.
  const Columns& list = *columns;
  std::vector<std::size_t> slot(list.size());
  std::size_t ints = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    slot[i] = list[i].getType() == 0 ? ints++ : 0;
  }
  std::vector<std::int64_t> numbers(rows.size() * ints);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].getType() == 0) {
        numbers[r * ints + slot[i]] = toInteger(rows[r][i]);
      }
    }
  }
  std::vector<std::uint32_t> order(rows.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return rows[a].precedes(
        rows[b], [&](std::size_t i) { return numbers[a * ints + slot[i]]; },
        [&](std::size_t i) { return numbers[b * ints + slot[i]]; });
  });
  // Row k is to be the row now at order[k]: follow each cycle of the
  // permutation once, moving the rows in place.
  for (std::uint32_t first = 0; first < order.size(); ++first) {
    if (order[first] == first) {
      continue;
    }
    Row held = std::move(rows[first]);
    std::uint32_t k = first;
    while (order[k] != first) {
      rows[k] = std::move(rows[order[k]]);
      k = std::exchange(order[k], k);
    }
    rows[k] = std::move(held);
    order[k] = k;
  }
}

void Relation::write(const Sink& sink) const {
  // Lines are gathered a piece at a time, so that a large result is never
  // held whole.
  constexpr std::size_t PIECE = 64 * 1024;
  std::string out;
  out.reserve(PIECE);
  out += name;
  out += definitionsOf(*columns);
  out += '\n';
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < columns->size(); ++i) {
      if (i > 0) {
        out += ',';
      }
      out += row[i];
    }
    out += '\n';
    if (out.size() >= PIECE) {
      sink(out);
      out.clear();
    }
  }
  sink(out);
}

}  // namespace raeval
