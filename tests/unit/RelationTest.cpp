#include "store/Relation.h"

#include <gtest/gtest.h>

#include "store/Error.h"
#include "store/Limits.h"

namespace raeval {
namespace {

using Fields = std::vector<std::string_view>;

Relation relationOf(std::initializer_list<std::string_view> definitions,
                    std::initializer_list<Fields> rows) {
  Relation relation;
  Columns columns;
  for (const std::string_view definition : definitions) {
    columns.emplace_back(definition);
  }
  relation.setColumns(std::move(columns));
  for (const Fields& fields : rows) {
    relation.addRow(Row(fields));
  }
  return relation;
}

std::string written(const Relation& relation) {
  std::string out;
  relation.write([&](std::string_view text) { out.append(text); });
  return out;
}

TEST(Relation, RowsTakeTheRelationsColumnsAndDropSurplusFields) {
  const Relation relation = relationOf({"a int", "b char(3)"}, {{"1", "x", "surplus"}, {"2"}});
  ASSERT_EQ(relation.getN(), 2u);
  EXPECT_EQ(relation.getRow(0).getM(), 2u);
  EXPECT_EQ(relation.getRow(0).getFields(), (Fields{"1", "x"}));
  EXPECT_EQ(relation.getRow(0)["b"], "x");
  EXPECT_EQ(written(relation), "(a int, b char(3))\n1,x\n2,\n");
}

TEST(Relation, ACopyHasTheRowsButNoName) {
  Relation original = relationOf({"a int"}, {{"1"}, {"2"}});
  original.setName("R");
  const Relation copy(original);
  EXPECT_EQ(copy.getName(), "");
  EXPECT_EQ(written(copy), "(a int)\n1\n2\n");
  EXPECT_EQ(copy.getRow(0)["a"], "1");
}

TEST(Relation, RowsSeeRenamedColumnsAndSurviveMoves) {
  Relation relation = relationOf({"a int", "b char(3)"}, {{"1", "x"}});
  Relation moved = std::move(relation);
  moved.setColumns({Column("x int"), Column("y char(3)")});
  EXPECT_EQ(moved.getRow(0)["y"], "x");
  EXPECT_EQ(moved.getRow(0).getType("y"), 3);
}

TEST(Relation, SortIsStableAscendingAndTotal) {
  Relation relation = relationOf({"a int", "b int"},
                                 {{"10", "1"}, {"9", "2"}, {"9", "02"}, {"9", "2"}, {"1", "0"}});
  relation.bubbleSort();
  EXPECT_EQ(written(relation), "(a int, b int)\n1,0\n9,02\n9,2\n9,2\n10,1\n");

  Relation text = relationOf({"s char(2)"}, {{"b"}, {"B"}, {"10"}, {"9"}});
  text.bubbleSort();
  EXPECT_EQ(written(text), "(s char(2))\n10\n9\nB\nb\n");

  Relation empty = relationOf({"a int"}, {});
  empty.bubbleSort();
  EXPECT_EQ(empty.getN(), 0u);
}

TEST(Relation, WritesItsNameAndEmptyRelations) {
  Relation relation = relationOf({"a int", "b int"}, {{"", ""}});
  relation.setName("T");
  EXPECT_EQ(written(relation), "T(a int, b int)\n,\n");
  EXPECT_EQ(written(relationOf({"a int"}, {})), "(a int)\n");
}

TEST(Relation, RefusesRowsBeyondTheLimit) {
  Relation relation = relationOf({"a int"}, {});
  for (std::size_t i = 0; i < MAX_ROW; ++i) {
    relation.addRow(Row(Fields{"1"}));
  }
  EXPECT_THROW(relation.addRow(Row(Fields{"1"})), Error);
  EXPECT_EQ(relation.getN(), MAX_ROW);
}

}  // namespace
}  // namespace raeval
