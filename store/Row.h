#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "store/Column.h"
#include "store/Text.h"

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
  bool operator<(const Row& other) const {
    return precedes(
        other, [&](std::size_t i) { return toInteger((*this)[i]); },
        [&](std::size_t i) { return toInteger(other[i]); });
  }

  // The same order, with the numbers of the int columns of this row and of
  // the other read through the functions given, so that a sort can read
  // each number once rather than at every comparison.
  template <class ThisNumber, class OtherNumber>
  bool precedes(const Row& other, ThisNumber thisNumber, OtherNumber otherNumber) const {
    const std::size_t m = getM();
    for (std::size_t i = 0; i < m; ++i) {
      int order = 0;
      if ((*columns)[i].getType() == 0) {
        const std::int64_t a = thisNumber(i);
        const std::int64_t b = otherNumber(i);
        order = (a > b) - (a < b);
      } else {
        order = compareBytes((*this)[i], other[i]);
      }
      if (order != 0) {
        return order < 0;
      }
    }
    for (std::size_t i = 0; i < m; ++i) {
      if (const int order = compareBytes((*this)[i], other[i]); order != 0) {
        return order < 0;
      }
    }
    return false;
  }

  // The column count of the relation that holds the row.
  std::size_t getM() const { return columns == nullptr ? 0 : columns->size(); }

  const std::vector<std::string_view>& getFields() const { return fields; }
  void setColumns(const Columns* newColumns) { columns = newColumns; }

  // Drops fields beyond the column count: they are never written or compared
  // and must not reappear when the row moves into another relation.
  void dropSurplusFields();

 private:
  std::vector<std::string_view> fields;
  const Columns* columns = nullptr;
};

}  // namespace raeval
