/*
 * Classifies a term as quoted or not, and binds it to a column.
 */
#include "conditions/Term.h"

namespace raeval {

Term::Term(std::string_view text)
    : text(text),
      type(!text.empty() && text.front() == '\'' ? QUOTED_LITERAL_TYPE : 0),
      number(toInteger(text)) {
}

// The first column of that name wins. Without one the term is rebuilt as a literal, which drops an
// earlier binding.
void Term::resolve(const Columns& columns) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].getName() == text) {
      column = static_cast<std::uint32_t>(i);
      type = columns[i].getType();
      return;
    }
  }
  *this = Term(text);
}

}  // namespace raeval
