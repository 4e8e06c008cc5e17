#pragma once

#include <cstddef>
#include <string_view>

#include "store/table/Relation.h"

namespace raeval {

// One row of a relation, seen through it: a view that is valid while the
// relation lives and its rows stay in place, as while an operator tests or
// writes them. It knows no column names: what a name means is told by the
// column list that the caller holds.
class Row {
 public:
  Row(const Relation& relation, std::size_t index) : fields(relation, index) {}

  // The field of column `column`.
  // Always inlined, as the reader's lookup: a condition reads a field
  // through it for every comparison of every row.
  [[gnu::always_inline]] std::string_view operator[](std::size_t column) const {
    return fields[column];
  }

 private:
  // A condition asks for a few fields, some of them often: each is cut out
  // of its line once.
  mutable Relation::Reader fields;
};

}  // namespace raeval
