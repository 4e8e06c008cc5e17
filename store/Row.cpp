/*
 * Resolves a condition's term by a linear search of the column names at each call, before taking
 * it as a literal.
 */
#include "store/Row.h"

namespace raeval {

Row::Term Row::resolve(std::string_view term, const Columns& columns) const {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].getName() == term) {
      return {(*this)[i], columns[i].getType()};
    }
  }
  return {term, !term.empty() && term.front() == '\'' ? QUOTED_LITERAL_TYPE : 0};
}

}  // namespace raeval
