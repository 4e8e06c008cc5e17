// join, intersect and divide: their edge cases and their errors, each a
// query over one database, its result block or its error, and a warning
// it must give. Their results in general are checked against their
// definitions by the six over the model's random queries (QueryModelTest).

#include <gtest/gtest.h>

#include <string>

#include "driver/Run.h"

namespace raeval {
namespace {

constexpr std::string_view RELATIONS =
    "Emp(eid int, ename char(8), did int)\n1,ann,10\n2,ben,20\n3,cy,10\n\n"
    "Dept(did int, dname char(8))\n10,sales\n20,labs\n30,none\n\n"
    "Twice(did int, did int)\n10,20\n\n"
    "Res(sid int, bid int)\n1,7\n1,8\n2,7\n3,8\n3,7\n\n"
    "Boat(bid int)\n7\n8\n\n"
    "Textual(bid char(3))\n7\n8\n\n"
    "Empty(bid int)\n\n"
    "Other(x int)\n5\n";

// What follows the copy of the database: the result block.
std::string blockOf(const RunResult& ran) {
  return ran.result.substr(ran.result.find("\n\n", ran.result.find("Other(x int)")) + 2);
}

TEST(Operators, GiveTheirDefinitionsRowsAndSayWhatIsOdd) {
  const struct {
    std::string query;
    std::string block;    // the result block, or "" where the run fails
    std::string message;  // a fragment of standard error; "" for none at all
  } cases[] = {
      {"join(Emp, Dept)",
       "(eid int, ename char(8), did int, dname char(8))\n1,ann,10,sales\n"
       "2,ben,20,labs\n3,cy,10,sales\n\n",
       ""},
      {"join(Dept, Emp)",
       "(did int, dname char(8), eid int, ename char(8))\n10,sales,1,ann\n"
       "10,sales,3,cy\n20,labs,2,ben\n\n",
       ""},
      // A name twice in an operand: its first column is compared.
      {"join(Twice, Dept)", "(did int, did int, dname char(8))\n10,20,sales\n\n",
       "\"did\" names 2 columns of the first operand of join; the natural join compares the first"},
      {"join(Boat, Other)", "(bid int, x int)\n7,5\n8,5\n\n",
       "the operands of this join share no column name, so the natural join is their product"},
      {"join(Emp, Empty)", "(eid int, ename char(8), did int, bid int)\n\n", "share no column"},
      {"join(Emp, rename(Dept, D(d, n)), EQ(did, d))",
       "(eid int, ename char(8), did int, d int, n char(8))\n1,ann,10,10,sales\n2,ben,20,20,labs\n"
       "3,cy,10,10,sales\n\n",
       ""},
      {"join(Emp, Dept, LT(eid, 2))",
       "(eid int, ename char(8), did int, did int, dname char(8))\n1,ann,10,10,sales\n"
       "1,ann,10,20,labs\n1,ann,10,30,none\n\n",
       "both operands of this join have a column \"did\", and its condition compares no column"},
      {"intersect(project(Res, bid), Boat)", "(bid int)\n7\n8\n\n", ""},
      {"intersect(Boat, Empty)", "(bid int)\n\n", ""},
      {"intersect(Boat, Textual)", "(bid int)\n7\n8\n\n",
       "the operands of intersect have different columns"},
      {"divide(Res, Boat)", "(sid int)\n1\n3\n\n", ""},
      {"divide(Res, Empty)", "(sid int)\n1\n2\n3\n\n", ""},
      {"divide(Res, select(Boat, GT(bid, 7)))", "(sid int)\n1\n3\n\n", ""},
      {"divide(Res, Textual)", "(sid int)\n1\n3\n\n",
       "is int in one operand of divide and char in the other"},
      {"divide(Res, Other)", "",
       "divide: the column \"x\" of the second operand is no column of the first"},
      {"divide(Boat, Boat)", "",
       "divide: every column of the first operand is one of the second's"},
      {"join(Emp, Dept, EQ(did, did), EQ(a, b))", "", "join takes two operands, and a condition"},
      {"join(Emp)", "", "join takes two operands, and a condition"},
  };
  for (const auto& c : cases) {
    const RunResult ran = run(c.query + "\n" + std::string(RELATIONS));
    EXPECT_EQ(ran.failed(), c.block.empty()) << c.query << "\n" << ran.diagnostics;
    if (!c.block.empty()) {
      EXPECT_EQ(blockOf(ran), c.block) << c.query;
    }
    if (c.message.empty()) {
      EXPECT_EQ(ran.diagnostics, "") << c.query;
    } else {
      EXPECT_NE(ran.diagnostics.find(c.message), std::string::npos) << c.query << "\n"
                                                                    << ran.diagnostics;
    }
  }
}

// A join's limit counts the rows it keeps: it runs where the product of
// its operands would pass the limit.
TEST(Operators, AJoinIsHeldToTheRowsItKeeps) {
  const Options limited{.limits = {.rows = 5}};
  EXPECT_FALSE(
      run("join(Emp, rename(Dept, D(d, n)), EQ(did, d))\n" + std::string(RELATIONS), limited)
          .failed());
  const RunResult product =
      run("select(product(Emp, rename(Dept, D(d, n))), EQ(did, d))\n" + std::string(RELATIONS),
          limited);
  EXPECT_TRUE(product.failed());
  EXPECT_NE(product.diagnostics.find("join them with join(E1, E2, C)"), std::string::npos);
  const RunResult many = run("join(Emp, Dept, GT(eid, 0))\n" + std::string(RELATIONS), limited);
  EXPECT_TRUE(many.failed());
  EXPECT_NE(many.diagnostics.find("join gives more than 5 rows"), std::string::npos)
      << many.diagnostics;
}

}  // namespace
}  // namespace raeval
