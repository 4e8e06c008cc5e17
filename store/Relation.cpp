#include "store/Relation.h"

#include <algorithm>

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
  std::stable_sort(rows.begin(), rows.end());
}

void Relation::write(const Sink& sink) const {
  // Lines are gathered a piece at a time, so that a large result is never
  // held whole.
  constexpr std::size_t PIECE = 64 * 1024;
  std::string out;
  out.reserve(PIECE);
  out += name;
  out += '(';
  for (std::size_t i = 0; i < columns->size(); ++i) {
    if (i > 0) {
      out += ", ";
    }
    out += (*columns)[i].getString();
  }
  out += ")\n";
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
