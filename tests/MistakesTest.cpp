// Mistakes that used to give a plausible wrong answer without a word, or a
// message that pointed elsewhere: each now gives a warning that names it,
// with the result it always had, or an error that names its cause.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "driver/Run.h"

namespace raeval {
namespace {

// A course database: sailors, boats and their reservations. One color is
// written with quotes, as some exported data are.
constexpr std::string_view COURSE =
    "Sailors(sid int, sname char(20), rating int, age int)\n"
    "22,Dustin,7,45\n"
    "31,Lubber,8,55\n"
    "58,Rusty,10,35\n"
    "\n"
    "Boats(bid int, bname char(20), color char(10))\n"
    "101,Interlake,blue\n"
    "102,Interlake,red\n"
    "103,Clipper,'green'\n"
    "\n"
    "Reserves(sid int, bid int, day char(10))\n"
    "22,101,10/10/98\n"
    "31,103,11/6/98\n";

// A second schema: employees and the departments they work in, which
// share the column did.
constexpr std::string_view COMPANY =
    "Emp(eid int, ename char(10), did int)\n"
    "1,Ann,10\n"
    "2,Dan,20\n"
    "\n"
    "Dept(did int, dname char(10), city char(10))\n"
    "10,Sales,Lyon\n"
    "20,Labs,Paris\n";

// The header alone is the block expected where no sailor passes the condition: an empty result
// still has its column line. The text must match the Sailors header in COURSE, since the blocks
// are compared exactly.
constexpr std::string_view SAILORS = "(sid int, sname char(20), rating int, age int)\n";
// The block expected where a comparison holds for every sailor: the header and the three rows of
// COURSE, in the order of the file. A sailor added to COURSE has to be added here too.
constexpr std::string_view ALL_SAILORS =
    "(sid int, sname char(20), rating int, age int)\n22,Dustin,7,45\n31,Lubber,8,55\n58,Rusty,"
    "10,35\n";
// As SAILORS, for a select on Boats that keeps no row.
constexpr std::string_view BOATS = "(bid int, bname char(20), color char(10))\n";

// The result block of a run: what follows the copy of the database and the
// empty line after it.
std::string resultBlock(const RunResult& outcome, std::string_view database) {
  // Only the length of the database is used; the copy itself is not compared. For "R\nR(a
  // int)\n1\n", 13 bytes, the newline after the copy is at offset 13 and the block starts at 14.
  // The clamp is needed because substr throws std::out_of_range for a start past the end: a run
  // that gave no result has size 0, so the start becomes 0 and the block is "", which a comparison
  // can then report as an ordinary mismatch.
  return outcome.result.substr(std::min(outcome.result.size(), database.size() + 1));
}

// A warning must not change what the query gives, so a case passes only if the run succeeds, its
// diagnostics hold the fragment and its block is exactly the expected one. The rows matter as much
// as the message: they pin down the surprising result that the warning explains.
TEST(Mistakes, AreWarnedAboutAndKeepTheirResult) {
  // A std::string, because a string literal and a string_view cannot be joined with +. The cases
  // on COMPANY convert it in place for the same reason.
  const std::string course(COURSE);
  // The blocks follow from how values compare. EQ compares texts, so +7 misses Dustin's rating 7,
  // and green misses the field 'green', whose quotes are part of it. GT(age, 4O) reads 4, which
  // 45, 55 and 35 all exceed, so every sailor stays; LT(age, −5) with the typographic minus reads
  // 0, so none does. The product of Emp and Dept has 2 x 2 rows, and Lyon keeps one department
  // beside both employees: Dan appears although his own is in Paris. In the data cases, a missing
  // field comes out empty, as in "2,".
  const struct {
    std::string database, fragment, block;
  } cases[] = {
      // Literals written otherwise than the data.
      {"select(Boats, EQ(color, \"red\"))\n" + course, "differs from \"\"red\"\" only in quotes",
       std::string(BOATS)},
      {"select(Boats, EQ(color, `red`))\n" + course, "only in quotes: EQ compares texts exactly",
       std::string(BOATS)},
      {"select(Boats, EQ(color, \u2018red\u2019))\n" + course,
       "a curly quote \u2018 (U+2018), a curly quote \u2019 (U+2019)", std::string(BOATS)},
      {"select(Boats, EQ(color, Red))\n" + course, "only in letter case", std::string(BOATS)},
      {"select(Boats, EQ(color, green))\n" + course, "1 row of 3 in its relation holds \"'green'\"",
       std::string(BOATS)},
      {"select(Sailors, EQ(sname, 'Lubber'))\n" + course, "write Lubber to match it",
       std::string(SAILORS)},
      // Numbers that are no plain whole number, compared with an int column.
      {"select(Sailors, GT(rating, '7'))\n" + course,
       "\"'7'\" is compared with the int column \"rating\" as text, byte by byte, since it is "
       "quoted; did you mean 7?",
       std::string(ALL_SAILORS)},
      {"select(Sailors, EQ(rating, +7))\n" + course,
       "equals only a field written \"+7\" exactly; did you mean 7?", std::string(SAILORS)},
      {"select(Sailors, EQ(rating, 07))\n" + course, "did you mean 7?", std::string(SAILORS)},
      // A comparison and its negation under one AND: empty by construction.
      {"select(Sailors, AND(EQ(sid, rating), NEQ(rating, sid)))\n" + course,
       "this AND of a comparison and its negation holds for no row", std::string(SAILORS)},
      {"select(Sailors, EQ(age, 35.0))\n" + course, "did you mean 35?", std::string(SAILORS)},
      // Two comparisons run together in one literal.
      {"select(Boats, EQ(color, red OR blue))\n" + course,
       "this EQ held for no row, and its literal \"red OR blue\" is one text: OR joins "
       "conditions, not literals; for the rows of either, write OR(EQ(color, red), EQ(color, "
       "blue))",
       std::string(BOATS)},
      {"select(Boats, EQ(red AND blue AND x, color))\n" + course,
       "write OR(EQ(red, color), OR(EQ(blue, color), EQ(x, color)))", std::string(BOATS)},
      // Quotes that no field has, with a comparison other than EQ.
      {"select(Sailors, GTE(sname, 'M'))\n" + course,
       "this GTE held for every row: \"'M'\" begins with a quote, and no field of \"sname\" "
       "does; texts order byte by byte, and a quote orders before every letter and digit. Quotes "
       "are part of a literal's text: write M",
       std::string(ALL_SAILORS)},
      {"select(Sailors, NEQ(sname, \"Rusty\"))\n" + course,
       "this NEQ held for every row: \"\"Rusty\"\" begins with a quote", std::string(ALL_SAILORS)},
      // A product of operands that share a column, joined by no comparison.
      {"project(select(product(Emp, Dept), EQ(city, Lyon)), ename)\n" + std::string(COMPANY),
       "both operands of this product have a column \"did\", and no select above it compares a "
       "column of one with a column of the other",
       "(ename char(10))\nAnn\nDan\n"},
      {"select(Sailors, GTE(age, 35.5))\n" + course,
       "as the number 35, which atoi reads of it; numbers are whole here",
       std::string(ALL_SAILORS)},
      {"select(Sailors, GT(age, 4O))\n" + course, "did you mean 40? (a letter stands among",
       std::string(ALL_SAILORS)},
      {"select(Sailors, LT(age, \u22125))\n" + course,
       "as the number 0, which atoi reads of it; did you mean -5? The marked text holds a minus "
       "sign \u2212 (U+2212)",
       std::string(SAILORS)},
      {"select(Sailors, GT(age, rating + 40))\n" + course, "there is no arithmetic",
       std::string(ALL_SAILORS)},
      {"select(T, LT(age, 30))\nT(age char(3))\n100\n25\n",
       "the char column \"age\" is compared with the number \"30\" as text, byte by byte, so "
       "\"100\" orders before \"30\"; declare the column int",
       "(age char(3))\n100\n25\n"},
      // Conditions written as in other languages.
      {"select(Sailors, (GT(rating, 7)))\n" + course, "parentheses do not group conditions",
       std::string(SAILORS)},
      {"select(product(Sailors, Reserves), EQ(Sailors.sid, Reserves.sid))\n" + course,
       "\"Sailors.sid\" names no column: there are no qualified names",
       "(sid int, sname char(20), rating int, age int, sid int, bid int, day char(10))\n"},
      // Data lines.
      {"R\nR(a int, b char(5))\n2\n", "line 3: fewer fields than the relation's 2 columns",
       "(a int, b char(5))\n2,\n"},
      {"R\nR(a int)\nn/a\n022\n",
       "line 3 and 1 more: the int field \"n/a\" is no plain whole number: it is ordered as the "
       "number 0",
       "(a int)\nn/a\n022\n"},
      {"R\nR(a int)\n022\n",
       "it is ordered as the number 22, as atoi reads it, but equals only the text \"022\", "
       "never \"22\"",
       "(a int)\n022\n"},
      {"R\nR(a int, b char(5))\n1\tann\n", "no comma, but a tab between what look like fields",
       "(a int, b char(5))\n1\tann,\n"},
      {"R\nR(a int, b char(5))\n1;ann\n", "no comma, but \";\" between",
       "(a int, b char(5))\n1;ann,\n"},
      {"R\nR(a int, b char(5))\n1,\tann\n", "line 3: a field holds a tab (U+0009)",
       "(a int, b char(5))\n1,\tann\n"},
      {"R\nR(a int, b char(5))\n1,x\n   \n", "line 4: a line of blanks only is a row",
       "(a int, b char(5))\n1,x\n,\n"},
      {"R\nR(a int)\n1\n\n2\n", "line 5 follows the empty line that ends the block",
       "(a int)\n1\n"},
      {"R\nR(a int)\n1\n\nR(a int)\n2\n",
       "relation \"R\" has a second header line, line 5; the first one, line 2", "(a int)\n1\n"},
      {"R\nproject(R, a)\nR(a int)\n1\n", "line 2 is a query too", "(a int)\n1\n"},
      {"R\nR(a int; b char(5))\n1\n",
       "is read as \"a int\"; a column type is int or char(N); it holds \";\", but column "
       "definitions are separated by commas",
       "(a int)\n1\n"},
  };
  for (const auto& c : cases) {
    // One call gives both the diagnostics and the result, so the warning and the rows checked
    // below belong to the same run.
    const RunResult outcome = run(c.database);
    // Fatal, unlike the two checks after it: without a result the block has nothing to say. It
    // leaves the whole test, so the cases after a failing one are not run.
    ASSERT_FALSE(outcome.failed()) << c.database << outcome.diagnostics;
    // A fragment is enough, so the text around it and further warnings on the same input are free
    // to differ. The full diagnostics are printed on failure, to show what was said instead.
    EXPECT_NE(outcome.diagnostics.find(c.fragment), std::string::npos) << c.database << "\n"
                                                                       << outcome.diagnostics;
    // The cases store their block without the empty line that ends it, which is added here: BOATS
    // becomes the header, its newline and one more. The comparison is exact, so an extra or
    // reordered row fails as well as a missing one.
    EXPECT_EQ(resultBlock(outcome, c.database), c.block + "\n") << c.database;
  }
}

// Inputs that look like the mistakes above and are not: no warning.
TEST(Mistakes, LookAlikesOfThemGiveNoWarning) {
  // There is no fragment here, as nothing may be said. Several cases sit one step from a warned
  // one: AND(EQ(a, 1), EQ(b, x)) keeps no row, yet either comparison alone holds for one; 007
  // stands in a char column, where it is plain text; 'b' is compared with fields that have quotes
  // themselves; and "rock AND roll" is a value of the data. The product projected without a select
  // is also quiet, and its four rows give Ann and Dan once, since project drops duplicates.
  const struct {
    std::string database, block;
  } cases[] = {
      {"select(Files, EQ(name, report.pdf))\nFiles(name char(20), size int)\nreport.pdf,10\n",
       "(name char(20), size int)\nreport.pdf,10\n"},
      {"select(product, EQ(id, 1))\nproduct(id int, name char(20))\n1,pen\n",
       "(id int, name char(20))\n1,pen\n"},
      {"R\nR(a int, b int)\n1,2\n\nS(x,y)\n", "(a int, b int)\n1,2\n"},
      {"R\nR(a int)\n1\n\nThe table above lists ids.\n", "(a int)\n1\n"},
      {"select(R, AND(EQ(a, 1), EQ(b, x)))\nR(a int, b char(1))\n1,y\n2,x\n",
       "(a int, b char(1))\n"},
      // A comparison beside another of other terms, or other bounds.
      {"select(R, AND(LT(a, 2), GT(a, 0)))\nR(a int, b char(1))\n1,y\n2,x\n",
       "(a int, b char(1))\n1,y\n"},
      {"select(R, OR(EQ(a, 1), NEQ(a, 1)))\nR(a int, b char(1))\n1,y\n",
       "(a int, b char(1))\n1,y\n"},
      {"R\nR(a int, b char(3))\n-7,-0\n0,007\n", "(a int, b char(3))\n-7,-0\n0,007\n"},
      // Correct queries of the second schema: a product of relations that
      // share a column name, renamed and compared, and the literals above
      // written as the data write them.
      {"project(select(product(Emp, rename(Dept, D(did2, dname, city))), AND(EQ(did, did2), "
       "EQ(city, Lyon))), ename)\n" +
           std::string(COMPANY),
       "(ename char(10))\nAnn\n"},
      {"select(rename(product(Emp, Dept), J(e, n, d1, d2, dn, c)), EQ(d1, d2))\n" +
           std::string(COMPANY),
       "(e int, n char(10), d1 int, d2 int, dn char(10), c char(10))\n1,Ann,10,10,Sales,Lyon\n2,"
       "Dan,20,20,Labs,Paris\n"},
      {"project(product(Emp, Dept), ename)\n" + std::string(COMPANY),
       "(ename char(10))\nAnn\nDan\n"},
      {"select(Emp, GTE(ename, D))\n" + std::string(COMPANY),
       "(eid int, ename char(10), did int)\n2,Dan,20\n"},
      {"select(Dept, NEQ(city, Lyon))\n" + std::string(COMPANY),
       "(did int, dname char(10), city char(10))\n20,Labs,Paris\n"},
      {"select(T, EQ(t, rock AND roll))\nT(t char(20))\nrock AND roll\n",
       "(t char(20))\nrock AND roll\n"},
      {"select(T, GT(t, 'b'))\nT(t char(5))\n'a'\n'c'\n", "(t char(5))\n'c'\n"},
  };
  for (const auto& c : cases) {
    const RunResult outcome = run(c.database);
    // Compared with the empty text, not searched: a message of another kind, not only the warning
    // that the case resembles, fails it too.
    EXPECT_EQ(outcome.diagnostics, "") << c.database;
    // This also catches a run that gives no result: its block would be "", while the expected text
    // has at least a header and the closing empty line.
    EXPECT_EQ(resultBlock(outcome, c.database), c.block + "\n") << c.database;
  }
}

// These inputs leave no result to compare, so the run must fail and its message must hold the
// fragment. The fragments are long enough to tell the particular cause from a general complaint
// about the syntax.
TEST(Mistakes, FailWithAMessageThatNamesTheCause) {
  const std::string course(COURSE);
  // The two inputs with zero bytes give their length, because a string made from a bare literal
  // ends at its first zero. The first is the two bytes FF FE and 11 characters of two bytes, 24 in
  // all. The second writes 15 bytes and counts 16: the literal's own terminating zero completes
  // the pair of the newline, and the ordinary course text follows. The case with carriage returns
  // has no course appended, since its newlines would mean that the lines no longer end with a
  // carriage return alone.
  const struct {
    std::string database, fragment;
  } cases[] = {
      {"select(GT(rating, 7), Sailors)\n" + course,
       "GT is a comparison; select takes the expression first: select(E, F)"},
      {"select(AND(GT(rating, 7), LT(age, 50)), Sailors)\n" + course,
       "AND is a connective; select takes the expression first"},
      {"project(NOT(Sailors), sid)\n" + course,
       "NOT is a connective, not an operator: a condition belongs in select(E, F)"},
      {"product(rename(Sailors, S1(a, b, c, d)), S1)\n" + course,
       "relation \"S1\" is not in the database file: it is the name rename(E, S1(...)) gives "
       "its result"},
      {"S\u0430ilors\n" + course,
       "did you mean \"Sailors\"? The marked text holds the non-ASCII character \"\u0430\" "
       "(U+0430)"},
      {"Sailors\t\n" + course, "marked text holds a tab (U+0009)"},
      {"Sailors\u00a0\n" + course, "marked text holds a no-break space (U+00A0)"},
      {"# task 1\n" + course, "this one looks like a comment (it begins with \"#\")"},
      {"sid,sname\n22,Dustin\n",
       "line 1 reads as the header row of a CSV table (names between commas), where a database "
       "file has its query"},
      {"\nselect(Sailors, GT(rating, 7))\n" + course,
       "the query line (the first line of the database file) is empty; line 2 holds a query"},
      {"select(Sailors,\nGT(rating, 7))\n" + course,
       "the query must be one line: line 1 leaves this \"(\" open and line 2 closes it"},
      {"Sailors\rSailors(sid int)\r22\r", "lines end with a carriage return alone"},
      {std::string("\xFF\xFES\0\n\0S\0(\0a\0 \0i\0n\0t\0)\0\n\0", 24), "UTF-16 text"},
      {std::string("S\0a\0i\0l\0o\0r\0s\0\n", 16) + course, "every other byte of its first line"},
  };
  for (const auto& c : cases) {
    const RunResult outcome = run(c.database);
    // Not fatal: if an input is accepted after all, the search below still runs and prints what
    // was said about it, and the later cases are still tried.
    EXPECT_TRUE(outcome.failed()) << c.database;
    EXPECT_NE(outcome.diagnostics.find(c.fragment), std::string::npos) << c.database << "\n"
                                                                       << outcome.diagnostics;
  }
}

}  // namespace
}  // namespace raeval
