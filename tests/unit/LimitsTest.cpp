// Relations at the limits work; one row or column more is a clear error.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Repeated.h"
#include "driver/Run.h"

namespace raeval {
namespace {

using raeval::testing::repeated;

// A relation of `rows` rows over the int columns c0, c1, ...; row i holds
// i + offset in every field.
std::string relation(std::string_view name, int columns, int rows, int offset = 0) {
  // Builds the header, one line per row and a closing blank line, so that results can be joined
  // end to end into one database: relation("R", 2, 2, 5) gives "R(c0 int, c1 int)", then "5,5" and
  // "6,6", then the blank line.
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

// The same name `count` times, separated by ", ": names("x", 3) gives "x, x, x".
std::string names(std::string_view name, int count) {
  std::string list;
  for (int i = 0; i < count; ++i) {
    list += (i > 0 ? ", " : "") + std::string(name);
  }
  return list;
}

// Counts the rows of the last table in the result, which must have a header without a name and a
// blank line before it. Counting starts at its "(", so the newlines are one for the header, one
// per row and one for the closing blank line; the 2 taken off are the first and the last of these.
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

  // A column named repeatedly counts each time, so 50 times c0 is exactly at the column limit
  // though R has one column.
  const RunResult projected = run("project(R, " + names("c0", 50) + ")\n" + relation("R", 1, 3));
  EXPECT_EQ(projected.diagnostics, "");

  // The offset makes S hold 5000 to 9999 where R holds 0 to 4999. Without it the rows would
  // coincide and the union would merge them, never reaching 10000.
  const RunResult unioned =
      run("union(R, S)\n" + relation("R", 1, 5000) + relation("S", 1, 5000, 5000));
  EXPECT_EQ(unioned.diagnostics, "");
  EXPECT_EQ(resultRows(unioned), 10000u);
}

TEST(Limits, ResultsBeyondTheLimitsAreErrorsThatSayHowToRaiseThem) {
  // Each case passes its limit while its operands stay within it: 5000 + 5001 = 10001 rows, 51
  // names, 25 + 26 = 51 columns, 100 * 101 = 10100 rows.
  const struct {
    std::string database, message;
  } cases[] = {
      {"union(R, S)\n" + relation("R", 1, 5000) + relation("S", 1, 5001, 5000),
       "union gives more than 10000 rows; raise the limit with --row-limit"},
      {"rename(R, S(" + names("x", 51) + "))\n" + relation("R", 1, 1),
       "rename takes at most 50 column names; raise the limit with --column-limit"},
      {"product(R, S)\n" + relation("R", 25, 1) + relation("S", 26, 1),
       "product gives 51 columns, more than 50; project its operands on the columns needed "
       "first, or raise the limit with --column-limit"},
      {"product(R, S)\n" + relation("R", 1, 100) + relation("S", 1, 101),
       "product gives 10100 rows, more than 10000; select or project its operands first, so "
       "that it pairs fewer rows, join them with join(E1, E2, C), whose limit counts only the "
       "rows it keeps, or raise the limit with --row-limit"},
  };
  for (const auto& c : cases) {
    const RunResult outcome = run(c.database);
    // The newline after the message pins the whole first line of the diagnostics; more may follow
    // it.
    EXPECT_TRUE(outcome.diagnostics.starts_with("raeval: error: " + c.message + "\n"))
        << outcome.diagnostics;
    // A failed run gives no partial result.
    EXPECT_EQ(outcome.result, "");
  }
}

Options limitedTo(std::size_t rows, std::size_t columns) {
  Options options;
  options.limits = {rows, columns};
  return options;
}

TEST(Limits, RaisedLimitsLetLargerRelationsThrough) {
  // A join of 3000 reservations with 4 boats.
  const std::string join = "product(R, S)\n" + relation("R", 3, 3000) + relation("S", 4, 4);
  // 3000 * 4 = 12000 rows are too many under the default limits, so the success below is due to
  // the raised one.
  EXPECT_TRUE(run(join).failed());
  const RunResult joined = run(join, limitedTo(12000, 50));
  EXPECT_EQ(joined.diagnostics, "");
  EXPECT_EQ(resultRows(joined), 12000u);

  const std::string rows = "union(R, S)\n" + relation("R", 1, 9000) + relation("S", 1, 9000, 9000);
  const RunResult unioned = run(rows, limitedTo(18000, 50));
  EXPECT_EQ(unioned.diagnostics, "");
  EXPECT_EQ(resultRows(unioned), 18000u);
  // The union has exactly 18000 distinct rows: a limit is inclusive, and one row less fails.
  EXPECT_TRUE(run(rows, limitedTo(17999, 50)).failed());
}

// A relation R of 100 int columns, c0 to c99, whose rows hold 7 in every
// field but the last, which holds `lasts` in turn.
std::string wideRelation(const std::vector<std::string>& lasts) {
  std::string text = "R(c0 int";
  for (int c = 1; c < 100; ++c) {
    text += ", c" + std::to_string(c) + " int";
  }
  text += ")\n";
  for (const std::string& last : lasts) {
    // 99 sevens and the last value make the 100 fields the header declares.
    text += repeated("7", 99, ",") + "," + last + "\n";
  }
  return text + "\n";
}

TEST(Limits, WideRelationsAreReadAndComparedPastTheFiftiethColumn) {
  // Rows that differ only in their last column: sorting them compares
  // fields past the ones a cursor keeps.
  const std::string wide = wideRelation({"3", "1", "2"});
  const Options options = limitedTo(MAX_ROW, 100);
  const RunResult projected = run("project(R, c99, c0)\n" + wide, options);
  EXPECT_EQ(projected.diagnostics, "");
  EXPECT_TRUE(projected.result.ends_with("(c99 int, c0 int)\n1,7\n2,7\n3,7\n\n"))
      << projected.result;
  // A union of R with itself merges the duplicates, leaving three rows ordered by c99 alone; the
  // expected text begins inside the first of them.
  const RunResult unioned = run("union(R, R)\n" + wide, options);
  EXPECT_EQ(unioned.diagnostics, "");
  EXPECT_TRUE(unioned.result.ends_with(",7,1\n" + repeated("7", 99, ",") + ",2\n" +
                                       repeated("7", 99, ",") + ",3\n\n"))
      << unioned.result;

  // An int field past the 64th column that is no plain whole number is
  // told of, as one before it is.
  const RunResult unplain = run("R\n" + wideRelation({"07"}), options);
  EXPECT_NE(unplain.diagnostics.find("the int field \"07\" is no plain whole number"),
            std::string::npos)
      << unplain.diagnostics;

  EXPECT_TRUE(run("R\n" + wide, limitedTo(MAX_ROW, 99)).failed());
}

TEST(Limits, LoweredLimitsHoldTheRelationsRead) {
  const RunResult outcome = run("R\n" + relation("R", 2, 4), limitedTo(3, 50));
  EXPECT_TRUE(outcome.diagnostics.starts_with(
      "raeval: error: relation \"R\" has more than 3 rows (line 6); raise the limit with "
      "--row-limit\n"))
      << outcome.diagnostics;
  EXPECT_TRUE(run("R\n" + relation("R", 2, 4), limitedTo(10, 1)).failed());
  // Four rows of two columns exactly fill both limits and pass without a diagnostic.
  EXPECT_EQ(run("R\n" + relation("R", 2, 4), limitedTo(4, 2)).diagnostics, "");
}

}  // namespace
}  // namespace raeval
