#include "store/Row.h"

#include "store/Text.h"

namespace raeval {

Row::Row(std::string_view line, const Columns* columns) : columns(columns) {
  line = trim(line);
  const std::size_t m = getM();
  fields.reserve(m);
  std::size_t start = 0;
  while (fields.size() < m) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(trim(line.substr(start, comma - start)));
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
  }
}

Row::Term Row::resolve(std::string_view term) const {
  const std::size_t m = getM();
  for (std::size_t i = 0; i < m; ++i) {
    const Column& column = (*columns)[i];
    if (column.getName() == term) {
      return {(*this)[i], column.getType()};
    }
  }
  return {term, !term.empty() && term.front() == '\'' ? 30 : 0};
}

std::string_view Row::operator[](std::size_t position) const {
  return position < fields.size() ? fields[position] : std::string_view();
}

bool Row::operator==(const Row& other) const {
  const std::size_t m = getM();
  for (std::size_t i = 0; i < m; ++i) {
    if ((*this)[i] != other[i]) {
      return false;
    }
  }
  return true;
}

void Row::dropSurplusFields() {
  if (fields.size() > getM()) {
    fields.resize(getM());
  }
}

}  // namespace raeval
