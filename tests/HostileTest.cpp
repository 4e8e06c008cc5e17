// Inputs no one writes on purpose: huge query lines, binary data. Each must
// end with a result or a clear error, quickly.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "driver/Run.h"

namespace raeval {
namespace {

constexpr std::size_t MEGABYTE = 1 << 20;
constexpr std::string_view RELATION = "R(a int, b char(3))\n1,x\n2,y\n";

std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n') + 1);
}

TEST(Hostile, AMegabyteQueryLineRunsOrFailsClearly) {
  // A long literal is just a long term.
  const RunResult literal =
      run("select(R, EQ(b, " + std::string(MEGABYTE, 'x') + "))\n" + std::string(RELATION));
  EXPECT_EQ(literal.diagnostics, "");
  EXPECT_TRUE(literal.result.ends_with("\n\n(a int, b char(3))\n\n"));

  // A long name that is not there: the excerpt stays about 80 characters.
  const RunResult name =
      run("union(R, " + std::string(MEGABYTE, 'N') + ")\n" + std::string(RELATION));
  EXPECT_EQ(firstLine(name.diagnostics), "raeval: error: relation \"" + std::string(MEGABYTE, 'N') +
                                             "\" is not in the database file\n");
  const std::size_t excerpt = name.diagnostics.find('\n') + 1;
  EXPECT_LT(name.diagnostics.size() - excerpt, 200u);

  // Many operands side by side.
  std::string wide = "union(R";
  while (wide.size() < MEGABYTE) {
    wide += ", R";
  }
  const RunResult operands = run(wide + ")\n" + std::string(RELATION));
  EXPECT_TRUE(firstLine(operands.diagnostics)
                  .starts_with("raeval: error: union takes exactly two operands separated by a "
                               "comma (found 3"))
      << firstLine(operands.diagnostics);

  // Many comparisons, each a leaf of its own.
  std::string conditions = "select(R, NOT(";
  for (int i = 0; conditions.size() < MEGABYTE; ++i) {
    conditions += "eq(a, " + std::to_string(i) + ")";
  }
  const RunResult unknown = run(conditions + "))\n" + std::string(RELATION));
  EXPECT_EQ(unknown.diagnostics, "");
  EXPECT_TRUE(unknown.output.starts_with("SYNTAX ERROR! - unknown comparison: \"eq(a, 0)eq(a, 1)"));
}

TEST(Hostile, BinaryDataRunsOrFailsClearly) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string text(static_cast<std::size_t>(random() % 2000), '\0');
    for (char& c : text) {
      c = static_cast<char>(random());
    }
    // Half of them get a plausible start, so that they reach the loader.
    if (round % 2 == 0) {
      text = "R\nR(a int, b char(3))\n" + text;
    }
    const RunResult outcome = run(text);
    EXPECT_NE(outcome.failed(), !outcome.result.empty()) << "round " << round;
    if (outcome.failed()) {
      EXPECT_TRUE(outcome.diagnostics.starts_with("raeval: error: ")) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace raeval
