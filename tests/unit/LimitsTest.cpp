// Relations at the limits work; one row or column more is a clear error.

#include <gtest/gtest.h>

#include <string>

#include "driver/Run.h"

namespace raeval {
namespace {

// A relation of `rows` rows over the int columns c0, c1, ...; row i holds
// i + offset in every field.
std::string relation(std::string_view name, int columns, int rows, int offset = 0) {
  std::string text(name);
  text += '(';
  for (int c = 0; c < columns; ++c) {
    text += (c > 0 ? ", c" : "c") + std::to_string(c) + " int";
  }
  text += ")\n";
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      text += (c > 0 ? "," : "") + std::to_string(r + offset);
    }
    text += '\n';
  }
  return text + "\n";
}

std::string names(std::string_view name, int count) {
  std::string list;
  for (int i = 0; i < count; ++i) {
    list += (i > 0 ? ", " : "") + std::string(name);
  }
  return list;
}

std::size_t resultRows(const RunResult& outcome) {
  const std::size_t block = outcome.result.rfind("\n\n(");
  return static_cast<std::size_t>(
             std::count(outcome.result.begin() + static_cast<std::ptrdiff_t>(block) + 2,
                        outcome.result.end(), '\n')) -
         2;
}

TEST(Limits, TenThousandRowsAndFiftyColumnsWork) {
  const RunResult outcome = run("R\n" + relation("R", 50, 10000));
  EXPECT_EQ(outcome.diagnostics, "");
  EXPECT_EQ(resultRows(outcome), 10000u);

  const RunResult projected = run("project(R, " + names("c0", 50) + ")\n" + relation("R", 1, 3));
  EXPECT_EQ(projected.diagnostics, "");

  const RunResult unioned =
      run("union(R, S)\n" + relation("R", 1, 5000) + relation("S", 1, 5000, 5000));
  EXPECT_EQ(unioned.diagnostics, "");
  EXPECT_EQ(resultRows(unioned), 10000u);
}

TEST(Limits, ResultsBeyondTheLimitsAreErrors) {
  const struct {
    std::string database, message;
  } cases[] = {
      {"union(R, S)\n" + relation("R", 1, 5000) + relation("S", 1, 5001, 5000),
       "union gives more than 10000 rows"},
      {"rename(R, S(" + names("x", 51) + "))\n" + relation("R", 1, 1),
       "rename takes at most 50 column names"},
      {"product(R, S)\n" + relation("R", 25, 1) + relation("S", 26, 1),
       "product gives 51 columns, more than 50"},
      {"product(R, S)\n" + relation("R", 1, 100) + relation("S", 1, 101),
       "product gives 10100 rows, more than 10000"},
  };
  for (const auto& c : cases) {
    const RunResult outcome = run(c.database);
    EXPECT_TRUE(outcome.diagnostics.starts_with("raeval: error: " + c.message + "\n"))
        << outcome.diagnostics;
    EXPECT_EQ(outcome.result, "");
  }
}

}  // namespace
}  // namespace raeval
