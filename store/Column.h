#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace raeval {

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

  const std::string& getName() const { return name; }
  int getType() const { return type; }
  void setName(std::string newName) { name = std::move(newName); }

 private:
  std::string name;
  int type = 0;
};

using Columns = std::vector<Column>;

}  // namespace raeval
