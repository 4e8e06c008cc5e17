#pragma once

#include <cstddef>
#include <string_view>

#include "store/Column.h"
#include "store/Relation.h"

namespace raeval {

// The type of a quoted literal: it never equals a column's type but that of
// a char(30) column.
inline constexpr int QUOTED_LITERAL_TYPE = 30;

// One row of a relation, seen through it: a view that is valid while the
// relation lives and its rows stay in place, as while an operator tests or
// writes them. It knows no column names: what a name means is told by the
// column list that the caller holds.
class Row {
 public:
  Row(const Relation& relation, std::size_t index) : fields(relation, index) {}

  // The field of column `column`.
  std::string_view operator[](std::size_t column) const { return fields[column]; }

  // A term of a condition as it stands for this row under `columns`. A term
  // that names a column (the first of that name) is the row's field and has
  // the column's type; any other term is a literal that stands for its own
  // text, of type QUOTED_LITERAL_TYPE when it begins with a single quote and
  // 0 (int) otherwise.
  struct Term {
    std::string_view text;
    int type;
  };
  Term resolve(std::string_view term, const Columns& columns) const;

 private:
  // A condition asks for a few fields, some of them often: each is cut out
  // of its line once.
  mutable Relation::Reader fields;
};

}  // namespace raeval
