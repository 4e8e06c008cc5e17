// How two results are compared: their columns by number and kind, their
// rows as sets, bags or in order, equal as union and minus see them.

#include "driver/diff/Compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/Engine.h"

namespace raeval {
namespace {

// The result of `query` over relations E and A.
Relation resultOf(const std::string& query, const std::string& relations) {
  Engine engine;
  Warnings warnings;
  engine.loadText(relations, warnings);
  Evaluation evaluation = engine.evaluate(query);
  EXPECT_TRUE(evaluation.result) << evaluation.diagnostics;
  return std::move(*evaluation.result);
}

struct Listed {
  bool columns;
  std::vector<std::string> onlyExpected, onlyActual;
  bool operator==(const Listed&) const = default;
};

// The difference of E's rows and A's, as row texts.
Listed listed(const std::string& expected, const std::string& actual, Matching matching) {
  const std::string relations = expected + "\n\n" + actual + "\n";
  const Relation e = resultOf("E", relations);
  const Relation a = resultOf("A", relations);
  const Difference difference = differenceOf(e, a, matching);
  Listed texts{difference.columns, {}, {}};
  for (const std::uint32_t row : difference.onlyExpected) {
    texts.onlyExpected.push_back(rowText(e, row));
  }
  for (const std::uint32_t row : difference.onlyActual) {
    texts.onlyActual.push_back(rowText(a, row));
  }
  EXPECT_EQ(difference.none(), (texts == Listed{false, {}, {}}));
  return texts;
}

constexpr Matching SETS{Matching::Rows::AsSets, false};
constexpr Matching BAGS{Matching::Rows::AsBags, false};
constexpr Matching IN_ORDER{Matching::Rows::InOrder, false};
constexpr Matching NAMES{Matching::Rows::AsSets, true};

TEST(Compare, ColumnsMatchByNumberAndKindAndWithNamesByName) {
  EXPECT_EQ(listed("E(a int, b char(5))\n1,x", "A(c int, d char(9))\n1,x", SETS),
            (Listed{false, {}, {}}));
  EXPECT_EQ(listed("E(a int, b char(5))\n1,x", "A(c int, d char(9))\n1,x", NAMES),
            (Listed{true, {}, {}}));
  EXPECT_EQ(listed("E(a int)\n1", "A(a char(3))\n1", SETS), (Listed{true, {}, {}}));
  EXPECT_EQ(listed("E(a int)\n1", "A(a int, b int)\n1,2", SETS), (Listed{true, {}, {}}));
}

TEST(Compare, RowsAreEqualAsUnionAndMinusSeeThem) {
  // 7 and 07 are one number but not one row; blanks around a field do not count.
  EXPECT_EQ(listed("E(a int)\n7", "A(a int)\n07", SETS), (Listed{false, {"7"}, {"07"}}));
  EXPECT_EQ(listed("E(a int, b char(5))\n7,x", "A(a int, b char(5))\n 7 , x", SETS),
            (Listed{false, {}, {}}));
}

TEST(Compare, SetsBagsAndOrderCountRepeatsAndPlacesAsAsked) {
  const std::string e = "E(a int)\n1\n2\n2\n3";
  const std::string a = "A(a int)\n3\n2\n1\n4";
  EXPECT_EQ(listed(e, a, SETS), (Listed{false, {}, {"4"}}));
  EXPECT_EQ(listed(e, a, BAGS), (Listed{false, {"2"}, {"4"}}));
  EXPECT_EQ(listed(e, a, IN_ORDER), (Listed{false, {"1", "2", "3"}, {"3", "1", "4"}}));
  EXPECT_EQ(listed("E(a int)\n1\n2", "A(a int)\n1\n2\n2", IN_ORDER), (Listed{false, {}, {"2"}}));
  EXPECT_EQ(listed("E(a int)\n5\n5", "A(a int)\n5", SETS), (Listed{false, {}, {}}));
}

}  // namespace
}  // namespace raeval
