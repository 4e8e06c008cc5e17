#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "store/Column.h"

namespace raeval {

// One tuple. Fields are views: every field text of a run is a piece of the
// database text, which outlives all relations, so rows are cheap to build,
// copy and combine. A row sees the column list of the relation that holds it
// and takes its column count from there.
class Row {
 public:
  Row() = default;
  explicit Row(std::vector<std::string_view> fields, const Columns* columns = nullptr)
      : fields(std::move(fields)), columns(columns) {}

  // Reads a data line: blanks around the line and around each field go, the
  // fields are split at every comma (no quoting), and only the fields that
  // the columns have are kept.
  Row(std::string_view line, const Columns* columns);

  // A term of a condition as it stands for this row. A term that names a
  // column (the first of that name) is the row's field and has the column's
  // type; any other term is a literal that stands for its own text, of type
  // 30 when it begins with a single quote and 0 (int) otherwise.
  struct Term {
    std::string_view text;
    int type;
  };
  Term resolve(std::string_view term) const;

  int getType(std::string_view term) const { return resolve(term).type; }
  std::string_view operator[](std::string_view term) const { return resolve(term).text; }

  // The field at a position; empty where no field was ever stored.
  std::string_view operator[](std::size_t position) const;

  // Rows are equal when their first m field texts are identical.
  bool operator==(const Row& other) const;

  // A strict total order over the first m fields: column by column, int
  // columns by value and char columns by bytes; rows equal in every column
  // (7 and 07 in an int column) are then ordered by the first field texts
  // that differ, so that sorting and merging always agree with ==.
  bool operator<(const Row& other) const;

  // The column count of the relation that holds the row.
  std::size_t getM() const { return columns == nullptr ? 0 : columns->size(); }

  const std::vector<std::string_view>& getFields() const { return fields; }
  void setColumns(const Columns* newColumns) { columns = newColumns; }

  // Drops fields beyond the column count: they are never written or compared
  // and must not reappear when the row moves into another relation.
  void dropSurplusFields();

 private:
  int compareColumn(const Row& other, std::size_t position) const;

  std::vector<std::string_view> fields;
  const Columns* columns = nullptr;
};

}  // namespace raeval
