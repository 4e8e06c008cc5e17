/*
 * Turns a column definition into a name and a numeric type, and back. What typeOf does not
 * recognise becomes int, so writing a definition back can change it: "b varchar(10)" and "b
 * char(0)" both come out as "b int".
 */
#include "store/Column.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "store/Text.h"

namespace raeval {

namespace {

// The width of a char(N) type text; int for anything that is not a "c" type.
int typeOf(std::string_view typeText) {
  if (typeText.empty() || typeText.front() != 'c') {
    return 0;
  }
  const std::size_t open = typeText.find('(');
  if (open == std::string_view::npos) {
    return 0;
  }
  // A missing ")" is tolerated: the width of "char(10" is read from "10".
  const std::size_t close = typeText.find(')', open + 1);
  const std::string_view width = typeText.substr(
      open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
  const std::int64_t value = toInteger(width);
  // Clamped first, so that a huge width cannot wrap in the cast to int.
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

}  // namespace

void Column::set(std::string_view definition) {
  definition = trim(definition);
  const std::size_t blank = definition.find(' ');
  name = std::string(definition.substr(0, blank));
  type = blank == std::string_view::npos ? 0 : typeOf(trim(definition.substr(blank)));
}

std::string Column::getString() const {
  if (type == 0) {
    return name + " int";
  }
  return name + " char(" + std::to_string(type) + ")";
}

}  // namespace raeval
