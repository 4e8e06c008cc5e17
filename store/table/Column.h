#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace raeval {

// The type of an int column; a char(N) column has type N.
inline constexpr int INT_TYPE = 0;

// One column definition, such as "a int" or "b char(10)". The type is 0 for
// int and N for char(N); it decides how rows are ordered and how the
// definition is written back, never what a field may hold.
class Column {
 public:
  Column() = default;
  explicit Column(std::string_view definition) { set(definition); }

  // Reads a definition: the name up to the first blank, then the type, of
  // which only the first letter and the number in parentheses count.
  void set(std::string_view definition);

  // The definition as written to a result header: "a int" or "b char(10)".
  std::string getString() const;

  // Whether a definition's type is written as raeval reads it: int or
  // char(N) with N at least 1, blanks aside. Any other type text (varchar(20),
  // INT, char(0), none at all) is still read, by the rules of set, but is
  // almost always a mistake.
  static bool isPlainType(std::string_view definition);

  bool operator==(const Column&) const = default;

  const std::string& getName() const { return name; }
  int getType() const { return type; }
  void setName(std::string newName) { name = std::move(newName); }

 private:
  std::string name;
  int type = INT_TYPE;
};

using Columns = std::vector<Column>;

// How many of the columns carry `name`.
std::size_t countNamed(const Columns& columns, std::string_view name);

// The column list as a header line writes it: "(a int, b char(10))".
std::string definitionsOf(const Columns& columns);

// The names of the columns, in order.
std::vector<std::string> namesOf(const Columns& columns);

}  // namespace raeval
