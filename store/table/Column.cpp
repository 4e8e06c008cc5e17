/*
 * Turns the text of a column definition into a name and a type number, and writes that pair back
 * as text. Reading is lenient and accepts any type text, so isPlainType checks strictness
 * separately by comparing the text with what getString writes for the column read from it.
 */
#include "store/table/Column.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "store/table/Text.h"

namespace raeval {

namespace {

// The width of a char(N) type text; int for anything that is not a "c" type.
int typeOf(std::string_view typeText) {
  if (typeText.empty() || typeText.front() != 'c') {
    return INT_TYPE;
  }
  const std::size_t open = typeText.find('(');
  if (open == std::string_view::npos) {
    return INT_TYPE;
  }
  const std::size_t close = typeText.find(')', open + 1);
  // Without a closing parenthesis the width runs to the end of the text. In "char(10)", open is 4
  // and close 7, so two characters from 5 on give "10".
  const std::string_view width = typeText.substr(
      open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
  const std::int64_t value = toInteger(width);
  // Clamped first, since a 64-bit width may not fit in an int.
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

}  // namespace

void Column::set(std::string_view definition) {
  definition = trim(definition);
  const std::size_t blank = definition.find(' ');
  name = std::string(definition.substr(0, blank));
  // The test for no blank must come first: substr throws when its start is past the end.
  type = blank == std::string_view::npos ? INT_TYPE : typeOf(trim(definition.substr(blank)));
}

bool Column::isPlainType(std::string_view definition) {
  definition = trim(definition);
  const std::size_t blank = definition.find(' ');
  if (blank == std::string_view::npos) {
    return false;
  }
  std::string type;
  for (const char c : definition.substr(blank)) {
    if (c != ' ') {
      type += c;
    }
  }
  // Accepted here because the test below needs a type above 0, and int is 0.
  if (type == "int") {
    return true;
  }
  const Column column(definition);
  // Skips the name and one blank of the written form. "c(5)" fails, as it would be written
  // "char(5)".
  return column.type > 0 && type == column.getString().substr(column.name.size() + 1);
}

std::string Column::getString() const {
  if (type == INT_TYPE) {
    return name + " int";
  }
  return name + " char(" + std::to_string(type) + ")";
}

std::size_t countNamed(const Columns& columns, std::string_view name) {
  return static_cast<std::size_t>(
      std::count_if(columns.begin(), columns.end(),
                    [&](const Column& column) { return column.getName() == name; }));
}

std::string definitionsOf(const Columns& columns) {
  // An empty list gives "()".
  std::string text = "(";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    text.append(i > 0 ? ", " : "").append(columns[i].getString());
  }
  return text + ")";
}

std::vector<std::string> namesOf(const Columns& columns) {
  std::vector<std::string> names;
  names.reserve(columns.size());
  for (const Column& column : columns) {
    names.push_back(column.getName());
  }
  return names;
}

}  // namespace raeval
