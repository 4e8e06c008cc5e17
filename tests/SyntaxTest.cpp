// The query syntax read strictly: every mistake a new user makes is an
// error that points at its place or a warning, never a quiet wrong answer;
// the forms that are right but were misread before now give their result.

#include <gtest/gtest.h>

#include <string>

#include "driver/Run.h"

namespace raeval {
namespace {

// A course database: sailors, boats and their reservations.
constexpr std::string_view SAILORS =
    "Sailors(sid int, sname char(20), rating int, age int)\n"
    "22,Dustin,7,45\n"
    "31,Lubber,8,55\n"
    "58,Rusty,10,35\n"
    "85,Art,3,25\n"
    "\n"
    "Boats(bid int,bname char(20) ,color char(10))\n"
    "101,Interlake,blue\n"
    "103,Clipper,green\n"
    "\n"
    "Reserves(sid int, bid int, day char(10))\n"
    "22,101,10/10/98\n"
    "31,103,11/6/98\n"
    "\n"
    "products(a int)\n"
    "1\n";

// The query must stay on one line, because the newline added here ends it and SAILORS starts
// straight after as the database. No options are passed, so warnings stay on, which the warning
// test below depends on.
RunResult runQuery(std::string_view query) {
  return run(std::string(query) + "\n" + std::string(SAILORS));
}

// The result block of a run: what follows the copy of the database.
std::string resultBlock(std::string_view query) {
  const RunResult outcome = runQuery(query);
  EXPECT_FALSE(outcome.failed()) << query << "\n" << outcome.diagnostics;
  // The offset holds only while the result opens with the whole input unchanged: for "products"
  // that is 8 characters, the newline, then SAILORS. What remains starts with the empty line
  // before the header. The expectation above does not stop the function, so a failed run still
  // reaches this substr, which throws std::out_of_range if the result is shorter than the offset.
  return outcome.result.substr(query.size() + 1 + SAILORS.size());
}

// The column of the query line the first caret of a message stands under.
std::size_t caretColumn(const std::string& diagnostics) {
  // A message is taken to be its own text on one line, the query on the next and the caret on the
  // third, so the caret line starts after the second newline. A message text that spanned two
  // lines would shift this.
  const std::size_t caretLine = diagnostics.find('\n', diagnostics.find('\n') + 1) + 1;
  // The 2 is the indent in front of the echoed query. For "select(Sailors, GT(rating, 7)" the
  // caret stands at offset 8 of its line, giving 6, the parenthesis after select. With no caret at
  // all, npos makes the result a huge number that matches no expected column.
  return diagnostics.find('^', caretLine) - caretLine - 2;
}

TEST(Syntax, MistakesAreErrorsAtTheirPlace) {
  const struct {
    std::string_view query, fragment;
    // Counted from 0 in the query text. Of several open parentheses the innermost is expected:
    // "select(Sailors, EQ(" gives 18, the one after EQ. For a surplus operand it is the comma
    // before it, as with 22 in "product(Sailors, Boats, Reserves)", and for an empty column name
    // the place just after the comma.
    std::size_t column;
  } cases[] = {
      {"select(Sailors, GT(rating, 7)", "this \"(\" is never closed", 6},
      {"select(Sailors, LT(age, 30)", "this \"(\" is never closed", 6},
      {"project(Sailors, sname))", "this \")\" has no matching \"(\"", 23},
      {"project(Sailors, sname);", "unexpected text after the \")\" that closes project(...)", 23},
      {"select(Sailors, EQ(rating, 7))!", "unexpected text after", 30},
      {"select(Sailors, EQ(rating, 7) OR EQ(age, 25))", "closes EQ(...)", 30},
      {"project(select(Sailors, GT(rating, 7)), snme)",
       "project: no column is named \"snme\" (the columns are \"sid\", \"sname\", \"rating\", "
       "\"age\"); did you mean \"sname\"?",
       40},
      {"project(Sailors, sname, )", "project: a column name is empty", 23},
      {"project(Sailors, SNAME)", "did you mean \"sname\"?", 17},
      {"Sailor", "relation \"Sailor\" is not in the database file; did you mean \"Sailors\"?", 0},
      {"union(boats, Boats)", "did you mean \"Boats\"?", 6},
      {"SELECT(Sailors, EQ(sid, 22))",
       "unknown operator \"SELECT\"; operators are lower case: select", 0},
      {"selct(Sailors, EQ(sid, 22))", "unknown operator \"selct\"; did you mean \"select\"?", 0},
      {"joins(Sailors, Reserves)", "unknown operator \"joins\"; did you mean \"join\"?", 0},
      {"intersection(Sailors, Sailors)", "did you mean \"intersect\"?", 0},
      {"JOIN(Sailors, Reserves)", "operators are lower case: join", 0},
      {"union(Sailors, frobnicate(Boats))",
       "unknown operator \"frobnicate\"; the operators are union, minus", 15},
      {"(Sailors)", "parentheses around an expression are not part of the query language", 0},
      {"select Sailors, EQ(sid, 22)", "expected \"(\" after select", 6},
      {"union(Sailors, project)", "expected \"(\" after project", 22},
      {"Sailors(sid int, sname char(20), rating int, age int)",
       "the first line must be the query; this line looks like the header of relation "
       "\"Sailors\"",
       0},
      {"select(Sailors, NOT(EQ(sid, 22), EQ(sid, 31)))",
       "NOT takes exactly one condition (found 2)", 31},
      {"select(Sailors, EQ(", "this \"(\" is never closed", 18},
      {"union(Sailors)", "union takes exactly two operands separated by a comma (found 1)", 6},
      {"product(Sailors, Boats, Reserves)", "(found 3)", 22},
      {"rename(Sailors, S, T(a, b, c, d))", "rename takes an expression and new names", 17},
      {"rename(Sailors, S(a, b, c, d)) x", "closes rename(...)", 31},
      {"rename(Sailors, S(a, b, c, d) x)", "closes S(...)", 30},
  };
  // Expectations rather than assertions, so one failing query does not hide those after it; each
  // prints its query to tell them apart.
  for (const auto& c : cases) {
    const RunResult outcome = runQuery(c.query);
    EXPECT_TRUE(outcome.failed()) << c.query;
    EXPECT_EQ(outcome.output, "") << c.query;
    // The fragment may stand anywhere in the diagnostics, while the column checked next belongs to
    // the first message only.
    EXPECT_NE(outcome.diagnostics.find(c.fragment), std::string::npos) << c.query << "\n"
                                                                       << outcome.diagnostics;
    EXPECT_EQ(caretColumn(outcome.diagnostics), c.column) << c.query << "\n" << outcome.diagnostics;
  }
}

TEST(Syntax, BlanksBeforeAParenthesisAndNamesThatBeginWithAKeywordWork) {
  const struct {
    // Both queries must give the same block, though not by the same route. LTE(age, 35) picks
    // Rusty and Art, already in Sailors, so that union adds nothing; sailors 22 and 58 have
    // ratings 7 and 10, so GTE(rating, 7) drops neither.
    std::string_view query, sameAs;
  } cases[] = {
      {"select(Sailors, EQ (rating, 7))", "select(Sailors, EQ(rating, 7))"},
      {"select(Sailors, NOT (EQ(rating, 7)))", "select(Sailors, NEQ(rating, 7))"},
      {"union (Sailors, select  (Sailors, LTE (age, 35)))", "Sailors"},
      {"select(Sailors, AND (GTE(rating, 7), OR (EQ(sid, 22), EQ(sid, 58))))",
       "select(Sailors, OR(EQ(sid, 22), EQ(sid, 58)))"},
      {"rename(Boats, B (n, name, c))", "rename(Boats, B(n, name, c))"},
  };
  for (const auto& c : cases) {
    // Blocks are compared rather than whole results, since a result also copies the query, and the
    // two queries differ in text.
    EXPECT_EQ(resultBlock(c.query), resultBlock(c.sameAs)) << c.query;
  }
  // The relation's name begins with the operator name product, and must still be read as a
  // relation.
  EXPECT_EQ(resultBlock("products"), "\n(a int)\n1\n\n");
  // The header comes out with uniform spacing although SAILORS writes "bid int,bname char(20)
  // ,color". Clipper precedes Interlake, the reverse of their stored order, so the rows are
  // expected sorted.
  EXPECT_EQ(resultBlock("project(Boats, bname, color)"),
            "\n(bname char(20), color char(10))\nClipper,green\nInterlake,blue\n\n");
}

TEST(Syntax, LegalButSuspiciousQueriesWarnAndKeepTheirResult) {
  const struct {
    std::string_view query, warning;
    std::size_t column;
  } cases[] = {
      {"select(Sailors, GT(ratng, 7))",
       "raeval: warning: this comparison names no column of its relation, so it has the same "
       "value for every row (the columns are \"sid\", \"sname\", \"rating\", \"age\"); did you "
       "mean \"rating\"?",
       19},
      {"select(product(Sailors, Reserves), EQ(sid, sid))",
       "raeval: warning: this comparison compares \"sid\" with itself, so it has the same value "
       "for every row",
       38},
      {"select(product(Sailors, Reserves), EQ(sid, 22))",
       "raeval: warning: both operands of this product have a column \"sid\", and no select "
       "above it compares a column of one with a column of the other",
       15},
      {"select(product(Sailors, Reserves), EQ(sid, bid))",
       "raeval: warning: \"sid\" names 2 columns; a comparison takes the first of them", 38},
      {"project(product(Sailors, Reserves), sid)",
       "raeval: warning: \"sid\" names 2 columns; project takes the last of them", 36},
      {"union(project(Sailors, sid), project(Reserves, bid))",
       "raeval: warning: the operands of union have different columns, (sid int) and (bid int)", 6},
      {"rename(Boats, B(n))",
       "raeval: warning: rename gives 1 name for 3 columns; the columns without one get an "
       "empty name",
       16},
  };
  for (const auto& c : cases) {
    const RunResult outcome = runQuery(c.query);
    EXPECT_FALSE(outcome.failed()) << c.query;
    // Matching from the very start fixes which warning comes first; anything printed after it goes
    // unchecked. A query that could draw several warnings therefore also tests their order.
    EXPECT_TRUE(outcome.diagnostics.starts_with(c.warning)) << c.query << "\n"
                                                            << outcome.diagnostics;
    EXPECT_EQ(caretColumn(outcome.diagnostics), c.column) << c.query << "\n" << outcome.diagnostics;
    // Silenced, the run is the same but for the warnings.
    const RunResult silenced = run(std::string(c.query) + "\n" + std::string(SAILORS), {false});
    // Nothing at all may remain, so a query added to this table must draw warnings and no other
    // diagnostics.
    EXPECT_EQ(silenced.diagnostics, "") << c.query;
    // Whole results can be compared here, because both runs copy the same query and database.
    EXPECT_EQ(silenced.result, outcome.result) << c.query;
  }
}

}  // namespace
}  // namespace raeval
