// Queries nested up to the limit run; deeper ones stop with an error rather
// than overflowing the stack, however deep they go.

#include <gtest/gtest.h>

#include "Repeated.h"

#include <string>

#include "driver/ParseContext.h"
#include "driver/Run.h"

namespace raeval {
namespace {

using raeval::testing::repeated;

// EQ(a, 1) keeps the first row and drops the second, so a condition that is ignored or inverted
// shows in the result.
constexpr std::string_view RELATION = "R(a int)\n1\n2\n";

// Wraps R from the outside in: depth 2 gives "select(select(R, EQ(a, 1)), EQ(a, 1))".
std::string selectChain(int depth) {
  return repeated("select(", depth) + "R" + repeated(", EQ(a, 1))", depth);
}

// Here only the condition deepens, inside a single select.
std::string notChain(int depth) {
  return "select(R, " + repeated("NOT(", depth) + "EQ(a, 1)" + repeated(")", depth) + ")";
}

// Cuts out the last unnamed block, from its header on; the 2 skips the newlines before the
// parenthesis.
std::string resultBlock(const RunResult& outcome) {
  return outcome.result.substr(outcome.result.rfind("\n\n(") + 2);
}

TEST(Nesting, ExpressionsAndConditionsRunUpToTheLimit) {
  const RunResult selects = run(selectChain(MAX_NESTING) + "\n" + std::string(RELATION));
  EXPECT_EQ(selects.diagnostics, "");
  EXPECT_EQ(resultBlock(selects), "(a int)\n1\n\n");

  // An even number of NOTs keeps the comparison's value.
  const RunResult nots = run(notChain(MAX_NESTING) + "\n" + std::string(RELATION));
  EXPECT_EQ(nots.diagnostics, "");
  EXPECT_EQ(resultBlock(nots), "(a int)\n1\n\n");
}

TEST(Nesting, ConditionsAtTheLimitInsideExpressionsAtTheLimit) {
  const std::string deepest =
      repeated("NOT(", MAX_NESTING) + "EQ(a, 1)" + repeated(")", MAX_NESTING);
  // The outer selects and the innermost one make MAX_NESTING levels of expressions. The innermost
  // condition then nests MAX_NESTING deep by itself, so the two depths must not be added up.
  const std::string query = repeated("select(", MAX_NESTING - 1) + "select(R, " + deepest + ")" +
                            repeated(", EQ(a, 1))", MAX_NESTING - 1);
  const RunResult outcome = run(query + "\n" + std::string(RELATION));
  EXPECT_EQ(outcome.diagnostics, "");
  EXPECT_EQ(resultBlock(outcome), "(a int)\n1\n\n");
}

// An operand nests as deep as the levels above it, not as the operands
// beside it: union's two operands may each go down to the limit.
TEST(Nesting, EachOperandCountsTheLevelsAboveItOnly) {
  const std::string message = "raeval: error: the query nests deeper than 1000 levels\n";
  // Puts an inner expression beneath a given number of selects.
  const auto around = [](int depth, const std::string& inner) {
    return repeated("select(", depth) + inner + repeated(", EQ(a, 1))", depth);
  };
  // Union counts as a level: 500 selects, the union and 499 more make 1000, which fits, while 500
  // below it make 1001. The failing cases put the deeper operand on either side.
  const struct {
    std::string query;
    bool fits;
  } cases[] = {
      {"union(" + selectChain(MAX_NESTING - 1) + ", " + selectChain(MAX_NESTING - 1) + ")", true},
      {around(500, "union(" + selectChain(499) + ", " + selectChain(499) + ")"), true},
      {around(500, "union(" + selectChain(499) + ", " + selectChain(500) + ")"), false},
      {around(500, "union(" + selectChain(500) + ", " + selectChain(499) + ")"), false},
  };
  for (const auto& [query, fits] : cases) {
    const RunResult outcome = run(query + "\n" + std::string(RELATION));
    if (fits) {
      EXPECT_EQ(outcome.diagnostics, "");
      // Both operands yield the row 1, and union keeps it once.
      EXPECT_EQ(resultBlock(outcome), "(a int)\n1\n\n");
    } else {
      EXPECT_TRUE(outcome.diagnostics.starts_with(message)) << outcome.diagnostics;
    }
  }
}

TEST(Nesting, DeeperQueriesAreErrors) {
  const std::string message = "raeval: error: the query nests deeper than 1000 levels\n";
  // The first depth is one past the limit; the second is far past it, where unchecked recursion
  // could exhaust the stack.
  for (const int depth : {MAX_NESTING + 1, 100000}) {
    const RunResult selects = run(selectChain(depth) + "\n" + std::string(RELATION));
    EXPECT_TRUE(selects.diagnostics.starts_with(message)) << selects.diagnostics;
    const RunResult nots = run(notChain(depth) + "\n" + std::string(RELATION));
    EXPECT_TRUE(nots.diagnostics.starts_with(message)) << nots.diagnostics;
  }
}

}  // namespace
}  // namespace raeval
