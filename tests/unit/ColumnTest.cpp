/*
 * Checks how a column definition is read into a name and a numeric type and written back from
 * them, where type 0 is written as int and any other number N as char(N).
 */
#include "store/table/Column.h"

#include <gtest/gtest.h>

namespace raeval {
namespace {

// Reading never fails here: what gives no usable length becomes type 0, so "b varchar(5)" is
// written back as "b int". A missing ")" is tolerated, and 99999999999 is held at 2147483647, the
// largest 32-bit int. Blanks around the name go, but a tab stays part of it.
TEST(Column, ReadsDefinitionsAndWritesThemBack) {
  const struct {
    std::string_view definition;
    std::string name;
    int type;
    std::string written;
  } cases[] = {
      {"a int", "a", 0, "a int"},
      {"b char(10)", "b", 10, "b char(10)"},
      {"  a  char( 12 ) ", "a", 12, "a char(12)"},
      {"b integer", "b", 0, "b int"},
      {"b varchar(5)", "b", 0, "b int"},
      {"c char(0)", "c", 0, "c int"},
      {"c char", "c", 0, "c int"},
      {"c char()", "c", 0, "c int"},
      {"c char(x)", "c", 0, "c int"},
      {"c c(10)", "c", 10, "c char(10)"},
      {"c char(7", "c", 7, "c char(7)"},
      {"c char(-3)", "c", -3, "c char(-3)"},
      {"c char(99999999999)", "c", 2147483647, "c char(2147483647)"},
      {"lonely", "lonely", 0, "lonely int"},
      {"", "", 0, " int"},
      {"\tx int", "\tx", 0, "\tx int"},
  };
  for (const auto& c : cases) {
    const Column column(c.definition);
    EXPECT_EQ(column.getName(), c.name) << c.definition;
    EXPECT_EQ(column.getType(), c.type) << c.definition;
    EXPECT_EQ(column.getString(), c.written) << c.definition;
  }
}

TEST(Column, DefaultIsAnUnnamedInt) {
  const Column column;
  EXPECT_EQ(column.getName(), "");
  EXPECT_EQ(column.getType(), 0);
  EXPECT_EQ(column.getString(), " int");
}

TEST(Column, RenamingKeepsTheType) {
  Column column("b char(3)");
  column.setName("x");
  EXPECT_EQ(column.getString(), "x char(3)");
}

}  // namespace
}  // namespace raeval
