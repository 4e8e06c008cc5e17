#include "store/table/Relation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "TableSupport.h"

namespace raeval {
namespace {

using namespace raeval::testing;

std::string written(const Relation& relation) {
  std::string out;
  relation.write([&](std::string_view text) { out.append(text); });
  return out;
}

TEST(Relation, IsTheRowsOfItsBlockUnderItsColumns) {
  const Relation relation = relationOf({"a int", "b char(3)"}, "1,x,surplus\n2\n");
  ASSERT_EQ(relation.getN(), 2u);
  EXPECT_EQ(relation.getM(), 2u);
  EXPECT_EQ(relation.field(0, 1), "x");
  EXPECT_EQ(relation.field(1, 1), "");
  EXPECT_EQ(written(relation), "(a int, b char(3))\n1,x\n2,\n");
}

TEST(Relation, ACopyHasTheRowsButNoName) {
  Relation original = relationOf({"a int"}, "1\n2\n");
  original.setName("R");
  const Relation copy(original);
  EXPECT_EQ(copy.getName(), "");
  EXPECT_EQ(written(copy), "(a int)\n1\n2\n");
}

TEST(Relation, RenamingKeepsTheRowsAndTheNumberOfColumns) {
  Relation relation = relationOf({"a int", "b char(3)"}, "1,x\n");
  Relation moved = std::move(relation);
  moved.setColumns({Column("x int"), Column("y char(3)")});
  moved.setName("T");
  EXPECT_EQ(written(moved), "T(x int, y char(3))\n1,x\n");
  EXPECT_THROW(moved.setColumns({Column("x int")}), std::logic_error);
}

TEST(Relation, KeepsRowsAndColumnsByPosition) {
  Relation relation = relationOf({"a int", "b char(3)", "c int"}, "1,x,7\n2,y,8\n3,z,9\n");
  relation.keepRows({2, 0, 2});
  relation.keepColumns({2, 1, 2});
  EXPECT_EQ(written(relation), "(c int, b char(3), c int)\n9,z,9\n7,x,7\n9,z,9\n");
  // Kept again: positions now name the rows kept before.
  relation.keepRows({1, 2, 1});
  EXPECT_EQ(written(relation), "(c int, b char(3), c int)\n7,x,7\n9,z,9\n7,x,7\n");
  relation.keepRows({});
  EXPECT_EQ(written(relation), "(c int, b char(3), c int)\n");
}

TEST(Relation, SortIsStableAscendingAndTotal) {
  Relation relation = relationOf({"a int", "b int"}, "10,1\n9,2\n9,02\n9,2\n1,0\n");
  relation.bubbleSort();
  EXPECT_EQ(written(relation), "(a int, b int)\n1,0\n9,02\n9,2\n9,2\n10,1\n");

  Relation text = relationOf({"s char(2)"}, "b\nB\n10\n9\n");
  text.bubbleSort();
  EXPECT_EQ(written(text), "(s char(2))\n10\n9\nB\nb\n");

  Relation empty = relationOf({"a int"}, "");
  empty.bubbleSort();
  EXPECT_EQ(empty.getN(), 0u);
}

// Sorting a column at a time must give compare's order exactly, equal rows
// by position, in whatever order the positions are given, for all the rows
// or some of them.
void expectSortedAsByCompare(const Relation& relation) {
  std::vector<std::uint32_t> ascending(relation.getN());
  std::iota(ascending.begin(), ascending.end(), 0);
  std::vector<std::uint32_t> descending(ascending.rbegin(), ascending.rend());
  std::vector<std::uint32_t> everyThirdShuffled;
  for (std::size_t k = 0; k < ascending.size(); k += 3) {
    everyThirdShuffled.push_back(ascending[k]);
  }
  std::shuffle(everyThirdShuffled.begin(), everyThirdShuffled.end(), std::mt19937(3));
  for (const std::vector<std::uint32_t>& positions : {ascending, descending, everyThirdShuffled}) {
    std::vector<std::uint32_t> expected = positions;
    std::sort(expected.begin(), expected.end());
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return relation.compare(a, b) < 0; });
    const Relation::Sorted sorted = relation.sortPositions(positions);
    EXPECT_EQ(sorted.positions, expected);
    // A row repeats the one before it exactly when their texts are the same.
    ASSERT_EQ(sorted.repeatsPrevious.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(sorted.repeatsPrevious[k],
                k > 0 && sameTexts(relation, expected[k - 1], expected[k]))
          << k;
    }
  }
}

// Over values written differently (7, 07, +7), texts that share their first
// eight bytes or are each other's prefixes, zero bytes, empty and missing
// fields, and rows laid out in several ways.
TEST(Relation, SortGivesTheOrderOfCompareStably) {
  const std::string_view fields[] = {
      "",          "7",          "07",       "+7",           "-3", "abcdefgh",
      "abcdefghi", "abcdefghij", "abcdefgi", "abcdefgh\x01", "ab", std::string_view("ab\0", 3),
      "B",         "10"};
  std::mt19937 random(7);
  std::string lines;
  for (int row = 0; row < 400; ++row) {
    const int count = 1 + static_cast<int>(random() % 4);
    for (int c = 0; c < count; ++c) {
      lines += (c > 0 ? "," : "") + std::string(fields[random() % std::size(fields)]);
    }
    lines += '\n';
  }
  const Relation single = relationOf({"a char(12)", "b int", "c char(3)", "d int"}, lines);
  // The same rows, and more, in rows laid out three ways: a product's rows
  // (two lines each) after a relation's, both read under its columns.
  const std::string firstLines = lines.substr(0, lines.find('\n', 200) + 1);
  const Relation halves = Relation::product(relationOf({"a char(12)", "b int"}, lines),
                                            relationOf({"c char(3)"}, firstLines));
  const Relation mixed = Relation::concatenate(Relation::concatenate(single, halves),
                                               relationOf({"a char(12)"}, lines));
  for (const Relation* relation : {&single, &mixed}) {
    expectSortedAsByCompare(*relation);
  }
}

// An int column whose values span fewer numbers than it has rows is sorted
// by counting them, a wider one by comparing: both must give compare's
// order, over negative values, the extremes and ints written differently.
TEST(Relation, SortByIntsGivesTheOrderOfCompareOverAnyRange) {
  const std::string_view extremes[] = {
      "9223372036854775807", "-9223372036854775808", "99999999999999999999", "07", "+7", "x", ""};
  for (const std::int64_t spread : {std::int64_t{4}, std::int64_t{1} << 40}) {
    std::mt19937_64 random(static_cast<std::uint64_t>(spread));
    std::string lines;
    for (int row = 0; row < 300; ++row) {
      const bool extreme = random() % 16 == 0;
      lines += extreme ? std::string(extremes[random() % std::size(extremes)])
                       : std::to_string(static_cast<std::int64_t>(random() % spread) - spread / 2);
      lines += ',' + std::to_string(random() % 3) + '\n';
    }
    expectSortedAsByCompare(relationOf({"a int", "b int"}, lines));
  }
}

// Groups of two rows are ordered by comparing them whole, and rows an int
// column's values sort by counting keep the order they were given in: equal
// rows must still come in ascending order of position when few are sorted.
TEST(Relation, SortOfFewRowsKeepsEqualRowsInOrderOfPosition) {
  const struct {
    std::initializer_list<std::string_view> columns;
    std::string_view lines;
  } cases[] = {
      {{"a int"}, "7\n7\n"},
      {{"a int"}, "7\n07\n7\n"},
      {{"a int", "b int"}, "1,5\n1,5\n2,5\n"},
      {{"a int", "b char(4)"}, "1,x\n2,y\n1,x\n1,x\n"},
      {{"s char(12)"}, "abcdefghij\nabcdefghij\nabcdefgh\n"},
  };
  for (const auto& [columns, lines] : cases) {
    SCOPED_TRACE(lines);
    expectSortedAsByCompare(relationOf(columns, lines));
  }
}

// Rows from lines of the same text are equal only when they read the same
// fields of them.
TEST(Relation, RowsOfEqualLinesAreEqualWhenTheyReadTheSameFields) {
  const Relation a = relationOf({"x int", "y int"}, "1,2\n");
  Relation swapped = relationOf({"x int", "y int"}, "1,2\n");
  swapped.keepColumns({1, 0});
  const Relation same = Relation::concatenate(a, relationOf({"x int", "y int"}, "1,2\n"));
  const Relation different = Relation::concatenate(a, swapped);
  EXPECT_EQ(same.compare(0, 1), 0);
  EXPECT_LT(different.compare(0, 1), 0);
  EXPECT_GT(different.compare(1, 0), 0);
  const Relation::Sorted sorted = different.sortPositions({1, 0});
  EXPECT_EQ(sorted.positions, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(sorted.repeatsPrevious, (std::vector<bool>{false, false}));

  // A row of a narrower operand of a union holds no line for the slots it
  // lacks, which a product after it pads with the first block, here an
  // empty one: only the slots that columns read are compared.
  const Relation empty = relationOf({"e int"}, "");
  const Relation wider = Relation::concatenate(
      Relation::product(empty, relationOf({"f int"}, "1\n")), relationOf({"g int"}, "5\n"));
  const Relation padded = Relation::product(wider, relationOf({"h int"}, "9\n"));
  const Relation twice = Relation::concatenate(padded, padded);
  ASSERT_EQ(twice.getN(), 2u);
  EXPECT_EQ(twice.compare(0, 1), 0);
}

TEST(Relation, ProductPairsEveryRowOfTheFirstWithEveryRowOfTheSecond) {
  const Relation r = relationOf({"a int", "b char(5)"}, "1,x\n2,y\n");
  const Relation s = relationOf({"c int"}, "7\n8\n");
  EXPECT_EQ(written(Relation::product(r, s)),
            "(a int, b char(5), c int)\n1,x,7\n1,x,8\n2,y,7\n2,y,8\n");
  EXPECT_EQ(written(Relation::product(r, relationOf({"c int"}, ""))),
            "(a int, b char(5), c int)\n");
  // A product of products, and of a relation with itself.
  const Relation three = Relation::product(Relation::product(s, r), s);
  EXPECT_EQ(written(three),
            "(c int, a int, b char(5), c int)\n7,1,x,7\n7,1,x,8\n7,2,y,7\n7,2,y,8\n"
            "8,1,x,7\n8,1,x,8\n8,2,y,7\n8,2,y,8\n");
  Relation kept = three;
  kept.keepRows({6, 1, 6});
  EXPECT_EQ(written(kept), "(c int, a int, b char(5), c int)\n8,2,y,7\n7,1,x,8\n8,2,y,7\n");
  EXPECT_EQ(written(Relation::product(s, s)), "(c int, c int)\n7,7\n7,8\n8,7\n8,8\n");
}

TEST(Relation, ConcatenationReadsTheSecondUnderTheFirstsColumns) {
  const Relation r = relationOf({"a int", "b char(5)"}, "1,x\n");
  const Relation s = relationOf({"c int"}, "7\n");
  const Relation wide = relationOf({"c int", "d int", "e int"}, "4,5,6\n");
  EXPECT_EQ(written(Relation::concatenate(r, s)), "(a int, b char(5))\n1,x\n7,\n");
  EXPECT_EQ(written(Relation::concatenate(r, wide)), "(a int, b char(5))\n1,x\n4,5\n");
  // Rows laid out differently mix: a product's after a relation's.
  Relation mixed = Relation::concatenate(Relation::product(s, r), wide);
  EXPECT_EQ(written(mixed), "(c int, a int, b char(5))\n7,1,x\n4,5,6\n");
  mixed.keepRows({1, 0});
  mixed.keepColumns({2});
  EXPECT_EQ(written(mixed), "(b char(5))\n6\nx\n");
  // Operands of other numbers of rows: each part is read from its own first row.
  EXPECT_EQ(written(Relation::concatenate(relationOf({"c int"}, "1\n2\n"),
                                          relationOf({"c int"}, "3\n4\n5\n"))),
            "(c int)\n1\n2\n3\n4\n5\n");
  // Rows of one operand kept; a product of a concatenation.
  Relation first = Relation::concatenate(Relation::product(s, r), wide);
  first.keepRows({0, 0});
  EXPECT_EQ(written(first), "(c int, a int, b char(5))\n7,1,x\n7,1,x\n");
  EXPECT_EQ(written(Relation::product(Relation::concatenate(s, r), s)),
            "(c int, c int)\n7,7\n1,7\n");
  EXPECT_TRUE(sameTexts(Relation::concatenate(s, s), 0, 1));
}

// A column read at once gives what field() gives, for rows of one layout
// (looked up once) and of several (a union's, with a padded column).
TEST(Relation, ReadsAFieldAlikeByRowByColumnAndInEveryRowForm) {
  const Relation r = relationOf({"a int", "b char(5)"}, " 1 , x \n2,y\n");
  const Relation s = relationOf({"c int"}, "7\n8\n");
  const Relation pairs = Relation::product(r, s);
  Relation kept = pairs;
  // Rows whose two lines differ in number: (2,y,7) and (1,x,8).
  kept.keepRows({2, 1});
  kept.keepColumns({2, 1});
  const Relation mixed = Relation::concatenate(r, s);
  // Rows spelled out under two layouts: kept's, then r's read as kept's.
  const Relation layered = Relation::concatenate(kept, r);
  const struct {
    const Relation* relation;
    std::vector<std::vector<std::string_view>> columns;
  } cases[] = {
      {&r, {{"1", "2"}, {"x", "y"}}},
      {&pairs, {{"1", "1", "2", "2"}, {"x", "x", "y", "y"}, {"7", "8", "7", "8"}}},
      {&kept, {{"7", "8"}, {"y", "x"}}},
      {&mixed, {{"1", "2", "7", "8"}, {"x", "y", "", ""}}},
      {&layered, {{"7", "8", "1", "2"}, {"y", "x", "x", "y"}}},
  };
  for (const auto& c : cases) {
    for (std::size_t column = 0; column < c.columns.size(); ++column) {
      const Relation::ColumnFields fields(*c.relation, column);
      std::vector<std::string_view> read;
      for (std::size_t row = 0; row < c.relation->getN(); ++row) {
        EXPECT_EQ(fields[row], c.relation->field(row, column));
        // A row's reader, which cuts the row's lines, reads it too.
        EXPECT_EQ(Relation::Reader(*c.relation, row)[column], fields[row]);
        read.push_back(fields[row]);
      }
      EXPECT_EQ(read, c.columns[column]) << written(*c.relation) << "column " << column;
    }
  }
}

// A column's numbers, read by row from the numbers its block keeps from the
// second scan on, are those of the rows' lines.
TEST(Relation, ReadsAColumnsNumbersByRowFromItsBlocksKeptNumbers) {
  Relation relation = relationOf({"a int"}, "1\n9\n2\n8\n");
  relation.keepRows({3, 1, 3});
  for (int scan = 0; scan < 2; ++scan) {
    Relation::ColumnFields fields(relation, 0);
    fields.readingNumbers();
    std::vector<std::int64_t> numbers;
    for (std::size_t row = 0; row < relation.getN(); ++row) {
      numbers.push_back(fields.numberAt(row));
    }
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{8, 9, 8})) << "scan " << scan;
  }
}

TEST(Relation, WritesItsNameAndEmptyRelations) {
  Relation relation = relationOf({"a int", "b int"}, ",\n");
  relation.setName("T");
  EXPECT_EQ(written(relation), "T(a int, b int)\n,\n");
  EXPECT_EQ(written(relationOf({"a int"}, "")), "(a int)\n");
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

TEST(Rows, OfWideRelationsAreEqualOnlyWhenEveryFieldIs) {
  // Rows that differ in one column, on either side of the fields whose
  // bounds a cursor keeps; rows read in any order of columns.
  for (const std::size_t width : {49u, 50u, 51u, 64u, 200u}) {
    Columns columns;
    for (std::size_t c = 0; c < width; ++c) {
      columns.emplace_back("c" + std::to_string(c) + " int");
    }
    for (const std::size_t differing :
         {std::size_t{0}, std::size_t{49}, std::size_t{50}, width - 1}) {
      if (differing >= width) {
        continue;
      }
      std::string lines;
      for (const int value : {7, 8, 7}) {
        for (std::size_t c = 0; c < width; ++c) {
          lines += (c > 0 ? "," : "") + std::to_string(c == differing ? value : 7);
        }
        lines += "\n";
      }
      const auto text = std::make_shared<const std::string>(lines);
      const Relation relation(std::make_shared<const Block>(columns, Source::Held{*text, text}));
      const std::string at =
          std::to_string(width) + " columns, column " + std::to_string(differing);
      EXPECT_FALSE(sameTexts(relation, 0, 1)) << at;
      EXPECT_FALSE(sameTexts(relation, 1, 0)) << at;
      EXPECT_TRUE(sameTexts(relation, 0, 2)) << at;
      Relation reversed(relation);
      std::vector<std::size_t> backwards(width);
      for (std::size_t c = 0; c < width; ++c) {
        backwards[c] = width - 1 - c;
      }
      reversed.keepColumns(backwards);
      EXPECT_FALSE(sameTexts(reversed, 0, 1)) << at;
      EXPECT_TRUE(sameTexts(reversed, 0, 2)) << at;
      EXPECT_EQ(reversed.field(1, width - 1 - differing), "8") << at;
    }
  }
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
