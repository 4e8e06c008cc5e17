#include "store/Row.h"

#include <gtest/gtest.h>

#include <vector>

namespace raeval {
namespace {

Columns columnsOf(std::initializer_list<std::string_view> definitions) {
  Columns columns;
  for (const std::string_view definition : definitions) {
    columns.emplace_back(definition);
  }
  return columns;
}

using Fields = std::vector<std::string_view>;

TEST(Row, SplitsADataLineAtEveryComma) {
  const Columns three = columnsOf({"a int", "b char(5)", "c int"});
  const struct {
    std::string_view line;
    Fields fields;
  } cases[] = {
      {"1, 'x' ,3", {"1", "'x'", "3"}},
      {"  1,2,3  ", {"1", "2", "3"}},
      {"1", {"1"}},
      {"1,", {"1", ""}},
      {"   ", {""}},
      {"'a,b',c", {"'a", "b'", "c"}},
      {"1,2,3,4,5", {"1", "2", "3"}},
      {"a b , c\t", {"a b", "c\t"}},
  };
  for (const auto& c : cases) {
    const Row row(c.line, &three);
    EXPECT_EQ(row.getFields(), c.fields) << c.line;
    EXPECT_EQ(row[std::size_t{2}], c.fields.size() > 2 ? c.fields[2] : "") << c.line;
  }
}

TEST(Row, UnfilledPositionsReadEmpty) {
  const Row row(Fields{"x"});
  EXPECT_EQ(row[std::size_t{0}], "x");
  EXPECT_EQ(row[std::size_t{1}], "");
  EXPECT_EQ(row[std::size_t{49}], "");
}

TEST(Row, LooksUpTermsByColumnNameOrTakesThemAsLiterals) {
  const Columns columns = columnsOf({"a int", "name char(20)", "a char(3)"});
  const Row row(Fields{"1", "'Smith'", "x"}, &columns);
  const struct {
    std::string_view term;
    int type;
    std::string_view value;
  } cases[] = {
      {"a", 0, "1"},  // the first of two columns named a
      {"name", 20, "'Smith'"}, {"'abc'", 30, "'abc'"}, {"42", 0, "42"}, {"", 0, ""},
      {"A", 0, "A"},           {"nam", 0, "nam"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(row.getType(c.term), c.type) << c.term;
    EXPECT_EQ(row[c.term], c.value) << c.term;
  }
}

TEST(Row, EqualityComparesTextsOfTheColumnsInUse) {
  const Columns columns = columnsOf({"a int", "b int"});
  const Row row(Fields{"1", "5"}, &columns);
  EXPECT_TRUE(row == Row(Fields{"1", "5"}, &columns));
  EXPECT_FALSE(row == Row(Fields{"1", "05"}, &columns));
  EXPECT_FALSE(row == Row(Fields{"1"}, &columns));
  const Columns one = columnsOf({"a int"});
  EXPECT_TRUE(Row(Fields{"1", "x"}, &one) == Row(Fields{"1", "y"}, &one));
}

TEST(Row, OrderIsTotalAndTyped) {
  const Columns ints = columnsOf({"a int", "b int"});
  const Columns chars = columnsOf({"a char(5)", "b char(5)"});
  const struct {
    const Columns* columns;
    Fields left, right;
    bool less;
  } cases[] = {
      {&ints, {"9", "0"}, {"10", "0"}, true},
      {&ints, {"10", "0"}, {"9", "0"}, false},
      {&chars, {"10", "0"}, {"9", "0"}, true},
      {&chars, {"B", "0"}, {"b", "0"}, true},
      {&chars, {"ab", "0"}, {"abc", "0"}, true},
      {&ints, {"-3", "0"}, {"2", "0"}, true},
      {&ints, {"1", "9"}, {"1", "10"}, true},
      // Equal values written differently: the first differing text decides.
      {&ints, {"1", "07"}, {"1", "7"}, true},
      {&ints, {"1", "7"}, {"1", "07"}, false},
      {&ints, {"07", "1"}, {"7", "1"}, true},
      {&ints, {"7", "1"}, {"07", "1"}, false},
      {&ints, {"0", "1"}, {"abc", "1"}, true},
      {&ints, {"1", "2"}, {"1", "2"}, false},
  };
  for (const auto& c : cases) {
    const Row left(c.left, c.columns), right(c.right, c.columns);
    EXPECT_EQ(left < right, c.less)
        << c.left[0] << "," << c.left[1] << " < " << c.right[0] << "," << c.right[1];
    // Totality: of two rows that differ, exactly one is less.
    if (!(left == right)) {
      EXPECT_NE(left < right, right < left);
    }
  }
}

TEST(Row, WithoutColumnsNothingIsLessAndAllIsEqual) {
  const Row a(Fields{"1"}), b(Fields{"2"});
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_TRUE(a == b);
}

}  // namespace
}  // namespace raeval
