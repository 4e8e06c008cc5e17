#include "store/Row.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "TableSupport.h"

namespace raeval {
namespace {

using namespace raeval::testing;
using Fields = std::vector<std::string_view>;

Fields fieldsOf(const Block& block, std::size_t line) {
  Fields fields;
  for (std::size_t k = 0; k < block.getM(); ++k) {
    fields.push_back(block.field(line, k));
  }
  return fields;
}

TEST(Block, SplitsADataLineAtEveryComma) {
  const struct {
    std::string_view line;
    Fields fields;
  } cases[] = {
      {"1, 'x' ,3\n", {"1", "'x'", "3"}},
      {"  1,2,3  \n", {"1", "2", "3"}},
      {"1\n", {"1", "", ""}},
      {"1,\n", {"1", "", ""}},
      {"   \n", {"", "", ""}},
      {"'a,b',c\n", {"'a", "b'", "c"}},
      {"1,2,3,4,5\n", {"1", "2", "3"}},
      {"a b , c\t\n", {"a b", "c\t", ""}},
      {"1,2,3\r\n", {"1", "2", "3"}},
      {"1,2,3\r", {"1", "2", "3\r"}},
      {"1,2,3", {"1", "2", "3"}},
  };
  for (const auto& c : cases) {
    const auto block = blockOf({"a int", "b char(5)", "c int"}, c.line);
    ASSERT_EQ(block->getN(), 1u) << c.line;
    EXPECT_EQ(fieldsOf(*block, 0), c.fields) << c.line;
    // A cursor cuts the same fields, in any order.
    Block::Cursor cursor(*block, 0);
    EXPECT_EQ((Fields{cursor[2], cursor[0], cursor[1]}),
              (Fields{c.fields[2], c.fields[0], c.fields[1]}))
        << c.line;
  }
}

// Consecutive fields are given as they stand in the line only when that text
// is exactly those fields joined by commas.
TEST(Block, GivesConsecutiveFieldsAsWrittenOnlyWhenTheyStandSo) {
  using Text = std::optional<std::string_view>;
  const struct {
    std::string_view line;
    std::size_t first;
    std::size_t count;
    Text text;
  } cases[] = {
      {"1,2,3,4,5\n", 0, 3, "1,2,3"},   {"1,2,3,4,5\n", 1, 2, "2,3"},
      {"1,2,3\r\n", 1, 2, "2,3"},       {"1,2,3\r", 1, 2, "2,3\r"},
      {"1,,3\n", 0, 3, "1,,3"},         {"1, 'x' ,3\n", 0, 2, std::nullopt},
      {" 1,2,3\n", 0, 2, std::nullopt}, {"1,2,3 \n", 1, 2, std::nullopt},
      {"a b,c\n", 0, 2, std::nullopt},  {"1\n", 0, 2, std::nullopt},
      {"1,2\n", 2, 1, std::nullopt},    {"1,2\n", 0, 3, std::nullopt},
      {"1,2,3\n", 0, 3, "1,2,3"},       {"1,2, 3\n", 0, 3, std::nullopt},
      {"1,2,3 \n", 0, 2, "1,2"},
  };
  for (const auto& c : cases) {
    const auto block = blockOf({"a int", "b int", "c int"}, c.line);
    EXPECT_EQ(block->fieldsAsWritten(0, c.first, c.count), c.text) << c.line;
  }
}

// Long lines, whose commas are skipped eight bytes at a time: every span of
// fields, against the fields joined by commas.
TEST(Block, GivesConsecutiveFieldsOfLongLinesAsWritten) {
  std::vector<std::string> fields;
  for (int k = 0; k < 40; ++k) {
    fields.push_back(std::string(static_cast<std::size_t>(k * 7 % 11), 'a' + k % 26));
  }
  std::string line = fields[0];
  for (std::size_t k = 1; k < fields.size(); ++k) {
    line += "," + fields[k];
  }
  const std::string lines = line + "\n";
  Columns columns;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    columns.emplace_back("c" + std::to_string(k) + " char(10)");
  }
  const Block block(columns, Source::Held{lines, nullptr});
  for (std::size_t first = 0; first < fields.size(); ++first) {
    std::string joined;
    for (std::size_t count = 1; first + count <= fields.size(); ++count) {
      joined += (count > 1 ? "," : "") + fields[first + count - 1];
      EXPECT_EQ(block.fieldsAsWritten(0, first, count), std::optional<std::string_view>(joined))
          << first << " " << count;
    }
    EXPECT_EQ(block.fieldsAsWritten(0, first, fields.size() - first + 1), std::nullopt);
  }
}

// A field's numbers are kept from its second scan on, each as toInteger
// reads the field.
TEST(Block, KeepsAFieldsNumbersFromItsSecondScan) {
  const auto block = blockOf({"a int", "b int"}, "7,1\n07, -2 \nx,9\n1,99999999999999999999\n+5\n");
  EXPECT_EQ(block->numbersOf(1), nullptr);
  const std::vector<std::int64_t>* numbers = block->numbersOf(1);
  ASSERT_NE(numbers, nullptr);
  EXPECT_EQ(*numbers,
            (std::vector<std::int64_t>{1, -2, 9, std::numeric_limits<std::int64_t>::max(), 0}));
  for (std::size_t line = 0; line < block->getN(); ++line) {
    EXPECT_EQ((*numbers)[line], toInteger(block->field(line, 1))) << line;
  }
  EXPECT_EQ(block->numbersOf(1), numbers);
  // Each field counts its own scans.
  EXPECT_EQ(block->numbersOf(0), nullptr);
}

TEST(Block, FindsEveryLine) {
  EXPECT_EQ(blockOf({"a int"}, "")->getN(), 0u);
  EXPECT_EQ(blockOf({"a int"}, "1\n2\n\n3")->getN(), 4u);
  const auto block = blockOf({"a int"}, "1\r\n2\n3");
  EXPECT_EQ(fieldsOf(*block, 1), Fields{"2"});
  EXPECT_EQ(fieldsOf(*block, 2), Fields{"3"});
}

TEST(Row, TermsNameColumnsOrAreLiterals) {
  const Relation relation = relationOf({"a int", "name char(20)", "a char(3)"}, "1,'Smith',x\n");
  const Row row(relation, 0);
  const struct {
    std::string_view term;
    int type;
    std::string_view value;
  } cases[] = {
      {"a", 0, "1"},  // the first of two columns named a
      {"name", 20, "'Smith'"}, {"'abc'", QUOTED_LITERAL_TYPE, "'abc'"},
      {"42", 0, "42"},         {"", 0, ""},
      {"A", 0, "A"},           {"nam", 0, "nam"},
  };
  for (const auto& c : cases) {
    Term term(c.term);
    term.resolve(relation.getColumns());
    EXPECT_EQ(term.getType(), c.type) << c.term;
    EXPECT_EQ(term.textIn(row), c.value) << c.term;
    EXPECT_EQ(term.numberOf(term.textIn(row)), toInteger(c.value)) << c.term;
  }
  EXPECT_EQ(row[2], "x");
}

TEST(Rows, AreEqualWhenTheirTextsAre) {
  const Relation relation = relationOf({"a int", "b int"}, "1,5\n1,5\n1,05\n1\n1,5,x\n");
  EXPECT_TRUE(sameTexts(relation, 0, 1));
  EXPECT_FALSE(sameTexts(relation, 0, 2));
  EXPECT_FALSE(sameTexts(relation, 0, 3));
  EXPECT_TRUE(sameTexts(relation, 0, 4));
  EXPECT_EQ(hashTexts(relation, 0), hashTexts(relation, 4));
}

// Rows are compared by their lines' bytes where those are the same, and
// field by field otherwise: both ways give equal texts, whether or not the
// lines differ past the fields read.
TEST(Rows, AreEqualWhetherOrNotTheirBytesAre) {
  const struct {
    std::string_view lines;         // two rows of columns a and b
    std::vector<std::size_t> kept;  // the columns compared, as a project keeps them
    bool same;
  } cases[] = {
      {"1,x\n1,x\n", {0, 1}, true},   {"1,x\n1,y\n", {0}, true},
      {"1,x\n1,y\n", {1}, false},     {"1,x\n1,xy\n", {0, 1}, false},
      {"1,xy\n1,x\n", {0, 1}, false}, {"1,x\n1,x,z\n", {0, 1}, true},
      {"1,x,z\n1,x\n", {0, 1}, true}, {" 1 ,x\n1, x \n", {0, 1}, true},
      {"1,x\n11,x\n", {0}, false},    {"1,\n1,\n", {1, 0}, true},
      {"1,x\r\n1,x\n", {0, 1}, true}, {"07,x\n7,x\n", {1, 0}, false},
  };
  for (const auto& c : cases) {
    Relation relation = relationOf({"a int", "b char(5)"}, c.lines);
    relation.keepColumns(c.kept);
    EXPECT_EQ(sameTexts(relation, 0, 1), c.same) << c.lines;
    EXPECT_EQ(sameTexts(relation, 1, 0), c.same) << c.lines;
  }
  // Rows of two layouts, a union's: read field by field.
  const Relation both =
      Relation::concatenate(relationOf({"a int"}, "1\n"), relationOf({"b int"}, "1\n"));
  EXPECT_TRUE(sameTexts(both, 0, 1));
}

TEST(Rows, OrderIsTotalAndTyped) {
  const struct {
    bool ints;
    std::string_view lines;  // two rows: is the first less than the second?
    bool less;
  } cases[] = {
      {true, "9,0\n10,0\n", true},
      {true, "10,0\n9,0\n", false},
      {false, "10,0\n9,0\n", true},
      {false, "B,0\nb,0\n", true},
      {false, "ab,0\nabc,0\n", true},
      {true, "-3,0\n2,0\n", true},
      {true, "1,9\n1,10\n", true},
      // Equal values written differently: the first differing text decides.
      {true, "1,07\n1,7\n", true},
      {true, "1,7\n1,07\n", false},
      {true, "07,1\n7,1\n", true},
      {true, "7,1\n07,1\n", false},
      {true, "0,1\nabc,1\n", true},
      {true, "1,2\n1,2\n", false},
  };
  for (const auto& c : cases) {
    const Relation relation = c.ints ? relationOf({"a int", "b int"}, c.lines)
                                     : relationOf({"a char(5)", "b char(5)"}, c.lines);
    EXPECT_EQ(relation.compare(0, 1) < 0, c.less) << c.lines;
    // Totality: of two rows that differ, exactly one is less.
    if (!sameTexts(relation, 0, 1)) {
      EXPECT_NE(relation.compare(0, 1) < 0, relation.compare(1, 0) < 0) << c.lines;
    }
  }
}

}  // namespace
}  // namespace raeval
