// The program around the evaluator: arguments, files, exit statuses.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Process.h"

namespace raeval {
namespace {

using namespace raeval::testing;
namespace fs = std::filesystem;

// The smallest input the tests use: the first line is the query, here the relation R itself, then
// comes a relation block with its header and one data row. RESULT is what a run over it writes in
// the default format: the 13 bytes of the database text again, a blank line, the result's header
// without a name, its row and a closing blank line. A change to one of the two constants has to be
// carried over to the other, as many tests compare whole files against RESULT.
constexpr std::string_view DATABASE = "R\nR(a int)\n1\n";
constexpr std::string_view RESULT = "R\nR(a int)\n1\n\n(a int)\n1\n\n";

// Googletest builds a new fixture object for each test, so each one gets its own folder and no
// files carry over between tests. Within one test the folder is shared by all its runs, so a file
// written by an earlier run is still there for a later one unless the test removes it.
class CommandLine : public ::testing::Test {
 protected:
  // Each test starts with exactly one entry in the folder, "db", which is why a count of 1 later
  // means that a run created nothing.
  void SetUp() override { writeAll(folder / "db", DATABASE); }

  // Counts the direct entries of the folder, directories and links included, without descending
  // into them. Tests compare it with the number of entries they made themselves, so it also
  // catches a leftover file whose name they could not predict, such as a temporary one.
  std::size_t filesInFolder() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder.get()), fs::directory_iterator()));
  }

  // Holds the database and whatever the runs write; the relative names in the argument strings,
  // such as "db" and "out", are found here.
  TemporaryFolder folder;
};

// Only the first line of the usage text, so it is matched as a prefix or searched for, never
// compared with a whole output.
constexpr std::string_view USAGE = "usage: raeval [OPTIONS] DATABASE RESULT\n";

// One message answers every bad value, whether it is too small, too large or no number at all. The
// bounds in the text are the ones the cases probe from just outside: 0 and 100000001 here, 201 for
// the columns.
constexpr std::string_view ROW_LIMIT =
    "raeval: --row-limit takes a number from 1 to 100000000: --row-limit 100000\n";
constexpr std::string_view COLUMN_LIMIT =
    "raeval: --column-limit takes a number from 1 to 200: --column-limit 100\n";

// A usage error has to do three things: exit with 2, leave standard output empty, and put its
// specific line before the usage. Cases that merely lack a path have no specific line, so there
// the usage itself comes first.
TEST_F(CommandLine, WithoutTwoPathsPrintsUsageAndExits2) {
  // Some cases depend on what an option consumes. In "--row-limit db out" the word "db" is taken
  // as the limit and rejected as no number, rather than being read as the database. The value of
  // twenty nines exceeds the largest 64-bit integer, so it checks that overflow is refused and
  // does not wrap round to an accepted limit. "--rows 3 db" has one path only, which is enough
  // with --explain but not without it.
  const struct {
    std::string arguments, firstLine;
  } cases[] = {
      {"", std::string(USAGE)},
      {"db", std::string(USAGE)},
      {"--no-warnings db", std::string(USAGE)},
      {"-- db", std::string(USAGE)},
      {"--bogus db out", "raeval: unknown option \"--bogus\"\n"},
      {"--no-warnings -x db out", "raeval: unknown option \"-x\"\n"},
      {"--explain", std::string(USAGE)},
      {"--rows 3 db", std::string(USAGE)},
      {"--explain --rows", "raeval: --rows takes a number of rows: --rows 10\n"},
      {"--explain --rows x db", "raeval: --rows takes a number of rows: --rows 10\n"},
      {"--explain --rows -1 db", "raeval: --rows takes a number of rows: --rows 10\n"},
      {"--row-limit 0 db out", std::string(ROW_LIMIT)},
      {"--row-limit 100000001 db out", std::string(ROW_LIMIT)},
      {"--row-limit 99999999999999999999 db out", std::string(ROW_LIMIT)},
      {"--row-limit 1e6 db out", std::string(ROW_LIMIT)},
      {"--row-limit db out", std::string(ROW_LIMIT)},
      {"--column-limit -5 db out", std::string(COLUMN_LIMIT)},
      {"--column-limit 201 db out", std::string(COLUMN_LIMIT)},
  };
  for (const auto& c : cases) {
    const Outcome outcome = runRaeval(folder, c.arguments);
    EXPECT_EQ(outcome.status, 2) << c.arguments;
    EXPECT_EQ(outcome.out, "") << c.arguments;
    EXPECT_TRUE(outcome.err.starts_with(c.firstLine)) << c.arguments << ": " << outcome.err;
    // Searches the whole text, since the usage follows the specific line in cases that have one.
    EXPECT_NE(outcome.err.find(USAGE), std::string::npos) << c.arguments;
  }
  // Several cases name "out" as the result; a count of 1 after all of them shows that none got as
  // far as creating it.
  EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(CommandLine, HelpAndVersionGoToStandardOutput) {
  // The list holds string literals, and each is converted to std::string for the loop variable.
  // The second case has both paths and must still print the help without evaluating, which the
  // file count at the end confirms.
  for (const std::string arguments : {"--help", "--help db out", "--no-warnings --help"}) {
    const Outcome help = runRaeval(folder, arguments);
    EXPECT_EQ(help.status, 0) << arguments;
    EXPECT_TRUE(help.out.starts_with(USAGE)) << arguments;
    EXPECT_EQ(help.err, "") << arguments;
  }
  // The help is a short manual of the language.
  const std::string help = runRaeval(folder, "--help").out;
  for (const std::string word :
       {"select(",       "project(",  "rename(",    "union(",      "minus(",
        "product(",      "join(",     "intersect(", "divide(",     "AND(",
        "OR(",           "NOT(",      "EQ",         "NEQ",         "LTE",
        "GTE",           "--explain", "--rows",     "--row-limit", "--column-limit",
        "--no-warnings", "man raeval"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  const Outcome version = runRaeval(folder, "--version");
  EXPECT_EQ(version.status, 0);
  // The three literals are joined at compile time, so RAEVAL_VERSION has to expand to a string
  // literal; a number or a variable there would not compile.
  EXPECT_EQ(version.out, "raeval " RAEVAL_VERSION "\n");
  EXPECT_EQ(filesInFolder(), 1u);
}

// Multiplying R by itself gives two columns named "a", so projecting on "a" is ambiguous: the run
// warns, yet succeeds and writes the same result as a silenced one.
TEST_F(CommandLine, WarningsGoToStandardErrorUnlessSilenced) {
  writeAll(folder / "db", "project(product(R, R), a)\nR(a int)\n1\n");
  const std::string result = "project(product(R, R), a)\nR(a int)\n1\n\n(a int)\n1\n\n";
  const Outcome warned = runRaeval(folder, "db out");
  EXPECT_EQ(warned.status, 0);
  // The caret stands under the name in question. In the query "a" is at offset 23, and the query
  // is shown indented by 2, so 25 blanks come before the caret.
  EXPECT_EQ(warned.err,
            "raeval: warning: \"a\" names 2 columns; project takes the last of them\n"
            "  project(product(R, R), a)\n"
            "                         ^\n");
  EXPECT_EQ(readAll(folder / "out"), result);
  // Writes to a second name, so that the comparison below cannot pass by reading the file of the
  // first run.
  const Outcome silenced = runRaeval(folder, "--no-warnings db out2");
  EXPECT_EQ(silenced.status, 0);
  EXPECT_EQ(silenced.err, "");
  EXPECT_EQ(readAll(folder / "out2"), result);
}

TEST_F(CommandLine, WarnsOfAResultNamedForAnotherFormatAndOfRowsWithoutExplain) {
  // The order of the cases matters. "db out.csv" writes the file in the db format and the later
  // "-f csv db out.csv" replaces it, which is what the check after the loop reads; swapped, that
  // check would find the database text instead.
  const struct {
    std::string arguments;
    std::string warning;  // empty: none
  } cases[] = {
      {"db out.csv",
       "raeval: warning: \"out.csv\" is written in the db format (the database file, then the "
       "result), though its name says csv: -f csv writes csv\n"},
      {"-f json db out.md",
       "raeval: warning: \"out.md\" is written in the json format, though its name says "
       "markdown: -f markdown writes markdown\n"},
      {"--rows 3 db out",
       "raeval: warning: --rows sets the rows of each node that --explain shows, and there is no "
       "--explain: add it, or leave --rows out\n"},
      {"-f csv db out.csv", ""},
      {"--explain --rows 3 db", ""},
      {"db out.db", ""},
      {"--no-warnings db out.tex", ""},
  };
  for (const auto& c : cases) {
    const Outcome outcome = runRaeval(folder, c.arguments);
    EXPECT_EQ(outcome.status, 0) << c.arguments;
    // Compares the whole of standard error, so an empty warning means that nothing at all may be
    // printed, and a warning may not bring further lines with it.
    EXPECT_EQ(outcome.err, c.warning) << c.arguments;
  }
  // The file is written as asked, warning or not.
  EXPECT_EQ(readAll(folder / "out.csv"), "a\n1\n");
}

TEST_F(CommandLine, SaysWhatALeadingDashAndAQueryFileWereMeantAs) {
  // The file has to exist for the hint to be expected: the same kind of argument without a
  // matching file, "-x" below, gets the plain message.
  writeAll(folder / "-data.db", DATABASE);
  const Outcome dashed = runRaeval(folder, "-data.db out");
  EXPECT_EQ(dashed.status, 2);
  EXPECT_TRUE(dashed.err.starts_with(
      "raeval: unknown option \"-data.db\"; a file whose name begins with \"-\" is given after "
      "--, which ends the options: -- -data.db\n"))
      << dashed.err;
  EXPECT_EQ(runRaeval(folder, "-- -data.db out").status, 0);
  // An option that is no file gets no such hint.
  EXPECT_TRUE(runRaeval(folder, "-x db out").err.starts_with("raeval: unknown option \"-x\"\n"));

  // A query piped in, meant to run over the database named after "-", which
  // is RESULT: the run fails before writing it, and says why.
  const Outcome piped = runRaeval(folder, "- db", "echo 'project(R, a)'");
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err,
            "raeval: error: relation \"R\" is not in the database file\n"
            "  project(R, a)\n          ^\n"
            "raeval: note: the database holds no relation, only its line 1: a relation is a block "
            "of a header line, such as R(a int, b char(10)), and a data line for each row\n"
            "raeval: note: - reads the database file from standard input, and \"db\" is RESULT, "
            "the file written; to evaluate a query over \"db\", give it first: raeval -q 'QUERY' "
            "db -\n");
  // Here "db" stood in the place of RESULT, so a run that opened its output before evaluating
  // would have destroyed the user's database.
  EXPECT_EQ(readAll(folder / "db"), DATABASE);

  // Single quotes inside a query in single quotes: the shell removes them.
  writeAll(folder / "quoted", "E\nE(n char(5))\n'x'\n");
  // The shell sees two quoted pieces with a bare x between them and joins them, so the program
  // receives select(E, EQ(n, x)). That is still a valid query and exits with 0, which is why only
  // a note can tell the user that the quotes were lost.
  const Outcome unquoted = runRaeval(folder, "-q 'select(E, EQ(n, 'x'))' quoted -");
  EXPECT_EQ(unquoted.status, 0);
  EXPECT_TRUE(unquoted.err.ends_with(
      "raeval: note: where --query's text had those quotes, the shell took them as its own: "
      "single quotes inside a query in single quotes end the quoting, and the shell removes "
      "them. Put such a query in double quotes: --query \"select(R, EQ(a, 'x'))\"\n"))
      << unquoted.err;
  // Inside double quotes the shell leaves the single quotes alone, so the query arrives whole and
  // no note may appear.
  EXPECT_EQ(runRaeval(folder, "-q \"select(E, EQ(n, 'x'))\" quoted -").err, "");

  // Creates the file whose name is then passed as if it were a query. "query.ra" fails as query
  // text with status 1, and the note can explain it because a file of that name is there.
  writeAll(folder / "query.ra", "project(R, a)\n");
  const Outcome file = runRaeval(folder, "-q query.ra db -");
  EXPECT_EQ(file.status, 1);
  EXPECT_TRUE(
      file.err.ends_with("raeval: note: --query takes the text of a query, and "
                         "\"query.ra\" is a file: give its first line, --query \"$(head "
                         "-n 1 query.ra)\"\n"))
      << file.err;
}

TEST_F(CommandLine, ADashAsResultIsStandardOutput) {
  const Outcome outcome = runRaeval(folder, "db -");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, RESULT);
  EXPECT_EQ(outcome.err, "");
  // Also shows that no file named "-" was created.
  EXPECT_EQ(filesInFolder(), 1u);
  // Unknown-comparison lines come first, as they are found before the result.
  writeAll(folder / "db", "select(R, eq(a, 1))\nR(a int)\n1\n");
  // The comparison names are case-sensitive: "eq" is unknown, so the row is not kept and the
  // result is a header alone. The exact text fixes the order, with the message ahead of the
  // database text.
  EXPECT_EQ(runRaeval(folder, "db -").out,
            "SYNTAX ERROR! - unknown comparison: \"eq(a, 1)\"\n"
            "select(R, eq(a, 1))\nR(a int)\n1\n\n(a int)\n\n");
}

// R has 3 rows and S has 2, so the product has 6 pairs. Only a = c = 1 and a = c = 3 match, which
// leaves 2 rows, and projecting on b gives x and z. The counts expected by the tests that use this
// follow from these numbers, so changing a row here changes them too.
constexpr std::string_view NESTED =
    "project(select(product(R, S), EQ(a, c)), b)\n"
    "R(a int, b char(5))\n1,x\n2,y\n3,z\n\n"
    "S(c int)\n1\n3\n";

TEST_F(CommandLine, ExplainShowsEachNodeWithItsRowsAndWritesNoFile) {
  writeAll(folder / "db", NESTED);
  const Outcome outcome = runRaeval(folder, "--explain db");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(filesInFolder(), 1u);
  // One line a node of the tree that runs, root first, indented by depth,
  // its operands elided, with columns and counts: the select over the
  // product runs as a join of R and S.
  const std::vector<std::pair<std::string, std::string>> nodes{
      {"project(\u2026, b)", "(b char(5))  2 rows"},
      {"  select(product(\u2026, \u2026), EQ(a, c))",
       "(a int, b char(5), c int)  2 rows  [kept 2 of 6 pairs, joined by hashing]"},
      {"    R", "(a int, b char(5))  3 rows"},
      {"    S", "(c int)  2 rows"},
  };
  // The added newline lets the root, which is on the very first line, be found by the same
  // "newline, then expression" search as the others.
  const std::string lines = "\n" + outcome.out;
  std::size_t at = 0;
  for (const auto& [expression, rest] : nodes) {
    // The search resumes from the previous match, so the nodes must appear in the listed order and
    // not merely be present. The newline in front fixes the indentation, and the blank after the
    // expression stops a longer label from matching.
    at = lines.find("\n" + expression + " ", at);
    ASSERT_NE(at, std::string::npos) << expression << "\n" << outcome.out;
    // Starts one past the match, because the match itself begins with a newline and would
    // otherwise be returned as its own end.
    const std::size_t end = lines.find('\n', at + 1);
    // Only the end of the line is compared, which leaves the padding between label and columns
    // free to change.
    EXPECT_TRUE(std::string_view(lines).substr(at, end - at).ends_with(rest))
        << lines.substr(at, end - at);
  }
  // Each node's first rows, the result last.
  EXPECT_NE(outcome.out.find("      a | b | c\n      --+---+--\n      1 | x | 1\n"),
            std::string::npos)
      << outcome.out;
  EXPECT_TRUE(outcome.out.ends_with("result: 2 rows\n  b\n  -\n  x\n  z\n")) << outcome.out;
}

// A label longer than 100 columns goes on over lines cut after a comma,
// indented further; it keeps all of its condition.
TEST_F(CommandLine, ExplainWrapsLongLabelsWhole) {
  // Starts with 8 characters, and each of the 8 rounds wraps it in another OR that adds 19, so it
  // ends at 160. That is past the limit of 100 whatever surrounds it, so the label must wrap.
  std::string condition = "EQ(b, x)";
  for (int k = 0; k < 8; ++k) {
    condition = "OR(" + condition + ", EQ(b, value" + std::to_string(k) + "))";
  }
  writeAll(folder / "db", "select(R, " + condition + ")\nR(a int, b char(5))\n1,x\n");
  const Outcome outcome = runRaeval(folder, "--explain --rows 0 db");
  EXPECT_EQ(outcome.status, 0);
  std::vector<std::string> lines;
  std::string joined;
  // Splits the output at its newlines. The condition both finds the next newline and ends the
  // loop, so text after the last newline would be dropped.
  for (std::size_t start = 0, end = 0; (end = outcome.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(outcome.out.substr(start, end - start));
  }
  // A wrapped label takes at least two lines and the operand R one more. With fewer there is
  // nothing to check below, so the test stops here.
  ASSERT_GE(lines.size(), 3u);
  // Walks the lines of the root's label and stops at its operand. Continuation lines are indented
  // by four, so they cannot be mistaken for "  R". Writing k + 1 < size rather than k < size - 1
  // avoids unsigned wrap-around at zero.
  for (std::size_t k = 0; k + 1 < lines.size() && !lines[k].starts_with("  R"); ++k) {
    // Cuts off the columns and counts, which begin after two blanks and a parenthesis. On a line
    // without them find gives npos, and substr then keeps the whole line.
    const std::string label = lines[k].substr(0, lines[k].find("  ("));
    // The limit applies to the label without its indentation, so continuation lines may have 4
    // characters more.
    EXPECT_LE(label.size(), k == 0 ? 100u : 104u) << lines[k];
    EXPECT_EQ(lines[k].starts_with("    "), k > 0) << lines[k];
    // Undoes the wrapping: the four blanks of indentation are dropped and the one blank lost at
    // the cut after a comma is put back, so the joined text can be compared with the unwrapped
    // label.
    joined += (k > 0 ? " " : "") + label.substr(k > 0 ? 4 : 0);
  }
  EXPECT_EQ(joined, "select(\u2026, " + condition + ")") << outcome.out;
}

TEST_F(CommandLine, ExplainWithAResultWritesItAndRowsLimitTheTables) {
  writeAll(folder / "db", NESTED);
  const Outcome outcome = runRaeval(folder, "--explain --rows 0 db out");
  EXPECT_EQ(outcome.status, 0);
  // The file has the ordinary form, database text and then result, although --explain is printing
  // to standard output in the same run.
  EXPECT_EQ(readAll(folder / "out"), std::string(NESTED) + "\n(b char(5))\nx\nz\n\n");
  // With zero rows no table is drawn. The column separator of the tables serves as the sign of
  // one, and the output must then end at the count of the result.
  EXPECT_EQ(outcome.out.find(" | "), std::string::npos) << outcome.out;
  EXPECT_TRUE(outcome.out.ends_with("result: 2 rows\n")) << outcome.out;
  const Outcome one = runRaeval(folder, "--explain --rows 1 db");
  // With one row shown, only R, which has 3 rows, leaves 2 out; each of the other nodes has 2 rows
  // and leaves 1.
  EXPECT_NE(one.out.find("(2 more rows)"), std::string::npos) << one.out;
}

// A fatal error while evaluating shows the nodes evaluated before it and
// the error under the node that failed; standard error and the exit status
// are those of any fatal error. One found before evaluating shows no tree.
TEST_F(CommandLine, ExplainShowsTheTreeUpToAFatalError) {
  writeAll(folder / "db", "project(select(R, GT(a, 1)), q)\nR(a int)\n1\n2\n");
  // Operands are evaluated first: R gives 2 rows, the select keeps the one with a = 2, and then
  // the project fails on the unknown column q. The nodes below the failed one therefore still have
  // their counts.
  const Outcome failed = runRaeval(folder, "--explain --rows 0 db");
  EXPECT_EQ(failed.status, 1);
  // The columns line up by characters shown, not by bytes: the select's label is 21 wide with the
  // ellipsis counted as one, though it takes three bytes in UTF-8.
  EXPECT_EQ(failed.out,
            "project(\u2026, q)\n"
            "  error: project: no column is named \"q\" (the columns are \"a\")\n"
            "  select(\u2026, GT(a, 1))  (a int)  1 row  [kept 1 of 2]\n"
            "    R                  (a int)  2 rows\n");
  // Compares with a run without --explain instead of repeating the message, so the two stay tied
  // together if the wording changes.
  EXPECT_EQ(failed.err, runRaeval(folder, "db out").err);
  // The query lacks its closing parenthesis, so it fails while being read and no node has run.
  writeAll(folder / "db", "project(R, q\nR(a int)\n1\n");
  EXPECT_EQ(runRaeval(folder, "--explain db").out, "");
}

TEST_F(CommandLine, LimitsCanBeRaisedForAJoinThatPassesThem) {
  // 3000 reservations joined with 4 boats.
  std::string database = "product(Reserves, Boats)\nReserves(sid int, bid int, day char(10))\n";
  for (int i = 0; i < 3000; ++i) {
    // The bid values cycle through 101 to 104, so each reservation matches one boat. The query is
    // a plain product all the same, and pairs every reservation with all 4 boats: 3000 × 4 = 12000
    // rows, over the default limit of 10000.
    database += std::to_string(i) + "," + std::to_string(101 + i % 4) + ",2024-05-01\n";
  }
  database += "\nBoats(bid int, color char(10))\n101,red\n102,green\n103,red\n104,blue\n";
  writeAll(folder / "sailors", database);

  const Outcome stopped = runRaeval(folder, "sailors out");
  EXPECT_EQ(stopped.status, 1);
  EXPECT_TRUE(stopped.err.starts_with(
      "raeval: error: product gives 12000 rows, more than 10000; select or project its operands "
      "first, so that it pairs fewer rows, join them with join(E1, E2, C), whose limit counts "
      "only the rows it keeps, or raise the limit with --row-limit\n"))
      << stopped.err;
  // The run stopped at the limit must not leave an empty or partial result behind.
  EXPECT_FALSE(fs::exists(folder / "out"));

  // The limit is set to exactly the number of rows, which shows that a limit is inclusive. The
  // line count is then 12000 rows plus the csv header.
  const Outcome joined = runRaeval(folder, "--row-limit 12000 --format csv sailors -");
  EXPECT_EQ(joined.status, 0) << joined.err;
  EXPECT_EQ(std::count(joined.out.begin(), joined.out.end(), '\n'), 12001);
  EXPECT_TRUE(joined.out.starts_with("sid,bid,day,bid,color\n0,101,2024-05-01,101,red\n"))
      << joined.out.substr(0, 100);

  // Reserves has 3 columns and Boats has 2, each within the limit of 4, so it is the product with
  // 5 that passes it. The row limit stays raised so that the run cannot stop for the rows instead.
  const Outcome narrow = runRaeval(folder, "--row-limit 12000 --column-limit 4 sailors out");
  EXPECT_EQ(narrow.status, 1);
  EXPECT_TRUE(narrow.err.starts_with("raeval: error: product gives 5 columns, more than 4;"))
      << narrow.err;
}

TEST_F(CommandLine, DoubleDashEndsTheOptions) {
  writeAll(folder / "-db", std::string(DATABASE));
  // Both paths begin with a dash, so this covers RESULT as well as DATABASE after the "--".
  const Outcome outcome = runRaeval(folder, "-- -db -out");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(readAll(folder / "-out"), RESULT);
}

// Options stand anywhere before "--", a value also after "=", a one-value
// option once; arguments after RESULT are ignored, with a warning.
TEST_F(CommandLine, ReadsOptionsAnywhereBeforeTheEndOfOptions) {
  // Has a second column, so that the case reading "--query=project(R, b)" can be told from the
  // others by its output.
  writeAll(folder / "two", "R\nR(a int, b int)\n1,2\n");
  // With --query the given text takes the place of the database file's first line, in the output
  // too: "db" begins with "R", yet the first case prints "project(R, a)" there.
  const struct {
    std::string arguments;
    int status;
    std::string out, err;  // standard error: a fragment
    bool written;          // whether "out" is written
  } cases[] = {
      {"db -q 'project(R, a)' -", 0, "project(R, a)\nR(a int)\n1\n\n(a int)\n1\n\n", "", false},
      {"db -f csv -", 0, "a\n1\n", "", false},
      {"db - --format=csv", 0, "a\n1\n", "", false},
      {"-fcsv db -", 0, "a\n1\n", "", false},
      {"'--query=project(R, b)' two -", 0, "project(R, b)\nR(a int, b int)\n1,2\n\n(b int)\n2\n\n",
       "", false},
      {"db out --no-warnings extra", 0, "", "", true},
      {"db out extra", 0, "",
       "raeval: warning: the argument \"extra\" after RESULT is ignored: raeval takes DATABASE and "
       "RESULT (options may stand anywhere before --)\n",
       true},
      {"db out -- -x", 0, "", "the argument \"-x\" after RESULT is ignored", true},
      {"-q R -q 'project(R, a)' db out", 2, "",
       "raeval: --query is given twice, and it takes one value: give it once\n", false},
      {"-q R db --query R out", 2, "", "--query is given twice", false},
      {"-f csv db out -f tsv", 2, "", "--format is given twice", false},
      {"--explain=yes db", 2, "", "raeval: --explain takes no value: write --explain alone\n",
       false},
      {"db out --format", 2, "", "raeval: --format takes one of ", false},
      {"--format=xml db out", 2, "", "raeval: --format takes one of ", false},
      // An unquoted query, split by the shell at its blanks.
      {"db -q 'project(R,' 'a)' out", 2, "",
       "raeval: the query given to --query ends at \"project(R,\", with its parentheses open, and "
       "the arguments after it close them: the shell split the query at its blanks. Quote the "
       "whole query: --query 'project(R, a)'\n",
       false},
      {"-q 'select(R,' 'EQ(a,' '1))' db out", 2, "", "--query 'select(R, EQ(a, 1))'", false},
      // A course's own set of operators.
      {"--operators core -q 'intersect(R, R)' db out", 1, "",
       "raeval: error: the operator intersect is not among this course's operators (core: ", false},
      {"--operators=core,intersect -q 'intersect(R, R)' db -", 0,
       "intersect(R, R)\nR(a int)\n1\n\n(a int)\n1\n\n", "", false},
      {"--operators bogus db out", 2, "", "raeval: --operators takes core, all, or operators",
       false},
      // Parentheses left open by the query alone are the query's own error.
      {"-q 'project(R, a' db out", 1, "", "raeval: error: ", false},
  };
  for (const auto& c : cases) {
    const Outcome outcome = runRaeval(folder, c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.arguments << ": " << outcome.err;
    EXPECT_EQ(outcome.out.substr(0, c.status == 2 ? 0 : std::string::npos), c.out) << c.arguments;
    // An empty fragment is found in any text, so this line alone would accept any message; the
    // next check demands an empty standard error for such cases.
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << c.arguments << ": " << outcome.err;
    if (c.err.empty()) {
      EXPECT_EQ(outcome.err, "") << c.arguments;
    }
    EXPECT_EQ(fs::exists(folder / "out"), c.written) << c.arguments;
    // These are the names that would turn up if an option, an extra argument or the second half of
    // a split query were taken for RESULT.
    EXPECT_FALSE(fs::exists(folder / "extra") || fs::exists(folder / "-q") ||
                 fs::exists(folder / "-f") || fs::exists(folder / "a)"))
        << c.arguments;
    if (c.written) {
      EXPECT_EQ(readAll(folder / "out"), RESULT) << c.arguments;
      // Without this the next case would find the old file, and its check of whether "out" exists
      // would say nothing about its own run.
      fs::remove(folder / "out");
    }
  }
}

TEST_F(CommandLine, ReplacesAnExistingResultAndKeepsItsPermissions) {
  // The result is 25 bytes long. Overwriting this longer text without truncating it would leave a
  // tail, which the comparison would show.
  writeAll(folder / "out", "old content that is longer than the result will be, by far\n");
  // Owner-only access differs from the 0644 that a new file gets under the common umask of 022, so
  // a result replaced by a fresh file with default permissions would be noticed.
  fs::permissions(folder / "out", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(runRaeval(folder, "db out").status, 0);
  EXPECT_EQ(readAll(folder / "out"), RESULT);
  EXPECT_EQ(fs::status(folder / "out").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  // Just "db" and "out": nothing used along the way may remain.
  EXPECT_EQ(filesInFolder(), 2u);
}

TEST_F(CommandLine, WritesThroughASymbolicLinkAndKeepsTheLink) {
  fs::create_directory(folder / "real");
  writeAll(folder / "real" / "out", "old\n");
  // A relative target is resolved from the folder that holds the link, so this leads to real/out
  // wherever the folder lies.
  fs::create_symlink("real/out", folder / "link");
  EXPECT_EQ(runRaeval(folder, "db link").status, 0);
  // symlink_status looks at the link itself, while fs::status would follow it and report the
  // regular file behind it.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "link")));
  EXPECT_EQ(readAll(folder / "real" / "out"), RESULT);
}

TEST_F(CommandLine, FailedRunLeavesAnExistingResultAsItWas) {
  // The query names a relation that the file does not define, so the database is read successfully
  // and the failure comes later.
  writeAll(folder / "bad", "missing\nR(a int)\n");
  writeAll(folder / "out", "precious\n");
  const Outcome outcome = runRaeval(folder, "bad out");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(readAll(folder / "out"), "precious\n");
  // The three are "db", "bad" and "out".
  EXPECT_EQ(filesInFolder(), 3u);
}

TEST_F(CommandLine, ReportsFilesThatCannotBeReadOrWritten) {
  fs::create_directory(folder / "dir");
  // The cases fail at different moments. The missing file, the directories and the missing parent
  // folder are refused by the system, /dev/zero has to be refused before reading since it never
  // ends, and /dev/full can be opened but fails on writing, so the error of the write itself must
  // be noticed.
  const struct {
    std::string arguments, error;
  } cases[] = {
      {"missing out",
       "raeval: error: cannot read database file \"missing\": No such file or directory\n"},
      {"dir out", "raeval: error: cannot read database file \"dir\": Is a directory\n"},
      {"/dev/zero out",
       "raeval: error: cannot read database file \"/dev/zero\": it is a device, not a file, and "
       "may never end; give a file, or - for standard input\n"},
      {"db nowhere/out",
       "raeval: error: cannot write result file \"nowhere/out\": No such file or directory\n"},
      {"db dir", "raeval: error: cannot write result file \"dir\": Is a directory\n"},
      {"db /dev/full",
       "raeval: error: cannot write result file \"/dev/full\": No space left on device\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = runRaeval(folder, c.arguments);
    EXPECT_EQ(outcome.status, 1) << c.arguments;
    EXPECT_EQ(outcome.out, "") << c.arguments;
    EXPECT_EQ(outcome.err, c.error) << c.arguments;
  }
  EXPECT_FALSE(fs::exists(folder / "out"));
  // Only "db" and "dir" are left, and "dir" is empty, so the failed writes put nothing beside
  // their target or inside it.
  EXPECT_EQ(filesInFolder(), 2u);
  EXPECT_TRUE(fs::is_empty(folder / "dir"));
}

TEST_F(CommandLine, ReportsADatabaseFileThatCannotBeRead) {
  // Opens the folder to every user, so that the denied access comes from the file's own mode and
  // not from a folder that cannot be entered.
  fs::permissions(folder.get(), fs::perms::all);
  fs::permissions(folder / "db", fs::perms::none);
  // A mode without any permission does not stop root, so the expected error needs a run without
  // root's rights. The empty argument before it means that nothing is piped in.
  const Outcome outcome = runRaeval(folder, "db out", "", unprivileged());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "raeval: error: cannot read database file \"db\": Permission denied\n");
  EXPECT_FALSE(fs::exists(folder / "out"));
}

TEST_F(CommandLine, ReadsADatabaseFromStandardInputAndFromAPipe) {
  // The argument string goes through a shell, so "< db" is a redirection and not two more
  // arguments. Standard input is the file itself here and a pipe in the second run, where size and
  // position are not available.
  EXPECT_EQ(runRaeval(folder, "/dev/stdin out < db").status, 0);
  EXPECT_EQ(readAll(folder / "out"), RESULT);
  // Removed so that the second run has to write the result itself.
  fs::remove(folder / "out");
  EXPECT_EQ(runRaeval(folder, "/dev/stdin out", "cat db").status, 0);
  EXPECT_EQ(readAll(folder / "out"), RESULT);
}

TEST_F(CommandLine, RefusesToWriteOverTheDatabaseFile) {
  // Besides its own name the database gets two more, a symbolic link and a hard link. With "./db"
  // that makes four spellings of one file, which a comparison of path strings would not recognise.
  fs::create_symlink("db", folder / "symlink");
  fs::create_hard_link(folder / "db", folder / "hardlink");
  // The variable is a std::string on purpose: with a plain const char* the expression "db " +
  // result would add two pointers and not compile.
  for (const std::string result : {"db", "./db", "symlink", "hardlink"}) {
    const Outcome outcome = runRaeval(folder, "db " + result);
    EXPECT_EQ(outcome.status, 1) << result;
    EXPECT_EQ(outcome.err,
              "raeval: error: the result file \"" + result + "\" is the database file\n");
    EXPECT_EQ(readAll(folder / "db"), DATABASE) << result;
  }
  // The same check the other way round, with the database reached through the link and the result
  // given by its real name.
  const Outcome throughLink = runRaeval(folder, "symlink db");
  EXPECT_EQ(throughLink.status, 1);
  EXPECT_EQ(readAll(folder / "db"), DATABASE);
  // Standard input redirected from the database is the database too.
  for (const std::string result : {"db", "hardlink"}) {
    // There is no database path to compare here; only the identity of the open standard input can
    // tell that both are one file.
    const Outcome fromInput = runRaeval(folder, "- " + result + " < db");
    EXPECT_EQ(fromInput.status, 1) << result;
    EXPECT_EQ(fromInput.err, "raeval: error: the result file \"" + result +
                                 "\" is the database file (standard input)\n");
    EXPECT_EQ(readAll(folder / "db"), DATABASE) << result;
  }
  // Input redirected from a file is accepted as long as the result is another file.
  EXPECT_EQ(runRaeval(folder, "- out < db").status, 0);
}

TEST_F(CommandLine, WritesDirectlyToFilesThatAreNotRegular) {
  // Such a target has to be written in place, since a new file put at its name would take the
  // place of the device instead of sending the text to it.
  const Outcome outcome = runRaeval(folder, "db /dev/stdout");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, RESULT);
  EXPECT_EQ(runRaeval(folder, "db /dev/null").status, 0);
}

}  // namespace
}  // namespace raeval
