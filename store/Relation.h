#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "store/Column.h"
#include "store/Row.h"
#include "store/Source.h"

namespace raeval {

// A named table. The column list sits behind a pointer of its own so that it
// keeps its address when the relation is moved: rows refer to it, and a
// relation handed back by value keeps its rows' view of their columns.
class Relation {
 public:
  Relation();
  // A copy has the same columns and rows but no name.
  Relation(const Relation& other);
  Relation(Relation&&) noexcept = default;
  Relation& operator=(const Relation&) = delete;
  Relation& operator=(Relation&&) noexcept = default;
  ~Relation() = default;

  std::size_t getM() const { return columns->size(); }
  std::size_t getN() const { return rows.size(); }

  const Columns& getColumns() const { return *columns; }
  // Replaces the column list in place: the rows see the new list at once.
  void setColumns(Columns newColumns);

  const std::string& getName() const { return name; }
  void setName(std::string newName) { name = std::move(newName); }

  const Row& getRow(std::size_t position) const { return rows[position]; }
  const std::vector<Row>& getRows() const { return rows; }
  // Hands the rows over to a consumer that builds another relation from them;
  // they still see this relation's columns, which stay in place.
  std::vector<Row> takeRows() { return std::move(rows); }

  void reserveRows(std::size_t count) { rows.reserve(count); }

  // Stores the row after the others. The row takes this relation's columns;
  // fields beyond them are dropped. Callers check MAX_ROW first and report
  // what overflows in their own words; this check only keeps the limit.
  void addRow(Row row);

  // A stable ascending sort by Row::operator<.
  void bubbleSort();

  // Writes the relation as a block: the header line and one line per row.
  void write(const Sink& sink) const;

 private:
  std::string name;
  std::unique_ptr<Columns> columns;
  std::vector<Row> rows;
};

}  // namespace raeval
