// raeval diff: an answer checked against the model answer, and the smallest
// database found on which they differ.

#include "driver/diff/DiffCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Process.h"
#include "Subcommands.h"
#include "driver/Engine.h"
#include "driver/diff/Compare.h"

namespace raeval {
namespace {

using namespace raeval::testing;

// R holds a repeated row and is out of order; S shares two rows with R.
const std::string RELATIONS =
    "R(a int, b char(5))\n"
    "3,y\n1,x\n2,x\n1,x\n4,z\n"
    "\n"
    "S(a int, b char(5))\n"
    "2,x\n4,z\n5,w\n";

// GoogleTest builds a new fixture for each test, so each starts from its own folder with a fresh
// db and sees no file that another test wrote. Calls go from diff, which writes the two query
// files, to diffWith, which turns short names into paths and runs the command.
class Diff : public ::testing::Test {
 protected:
  void SetUp() override { writeAll(folder / "db", RELATIONS); }

  // Runs `raeval diff ARGUMENTS` in-process over query files holding
  // `expected` and `actual`, the folder's files named as they are given.
  Outcome diff(const std::string& expected, const std::string& actual,
               std::vector<std::string> options = {"--db", "db"}) {
    writeAll(folder / "expected.ra", expected + "\n");
    writeAll(folder / "actual.ra", actual + "\n");
    options.push_back(path("expected.ra"));
    options.push_back(path("actual.ra"));
    return diffWith(options);
  }

  Outcome diffWith(const std::vector<std::string>& arguments) {
    std::vector<std::string> inFolder;
    for (const std::string& argument : arguments) {
      // Only an argument that is exactly db or cx becomes a path in the folder. A joined form such
      // as --db=FILE is passed on as it stands, so the caller has to put the full path in it.
      inFolder.push_back(argument == "db" || argument == "cx" ? path(argument) : argument);
    }
    return inProcess(diffCommand, inFolder);
  }

  std::string path(const std::string& name) const { return (folder / name).string(); }

  TemporaryFolder folder;
};

TEST_F(Diff, QueriesWrittenDifferentlyThatAgreeAreTheSame) {
  // Each pair must agree over the fixture's R and S. In the third, minus(R, S) leaves 3,y and 1,x,
  // and taking those from R leaves 2,x and 4,z; minus(S, R) leaves 5,w, and taking it from S
  // leaves the same two rows. Both sides compute the intersection.
  const struct {
    std::string expected, actual;
  } pairs[] = {
      {"select(select(R, GT(a, 1)), EQ(b, x))", "select(R, AND(GT(a, 1), EQ(b, x)))"},
      {"project(select(R, EQ(b, x)), b)", "select(project(R, b), EQ(b, x))"},
      {"minus(R, minus(R, S))", "minus(S, minus(S, R))"},
      {"union(R, S)", "union(S, R)"},
      {"project(R, a, b)", "R"},  // as sets: the repeat and the order do not count
  };
  for (const auto& pair : pairs) {
    const Outcome outcome = diff(pair.expected, pair.actual);
    // The exit status carries the verdict: 0 for the same, 1 for a difference, and 2 where no
    // comparison could be made, as the tests further down expect.
    EXPECT_EQ(outcome.status, 0) << pair.actual << "\n" << outcome.out << outcome.err;
    EXPECT_TRUE(outcome.out.starts_with(path("db") + ": same (")) << outcome.out;
    EXPECT_EQ(outcome.err, "") << pair.actual;
  }
}

// The relations of a database text, by name, each row as its text.
std::map<std::string, std::vector<std::string>> rowsByRelation(const std::string& text) {
  Engine engine;
  Warnings warnings;
  engine.loadText(text, warnings);
  std::map<std::string, std::vector<std::string>> rows;
  for (const auto& [name, relation] : engine.relations()) {
    // Taking the reference makes the entry even when the relation has no rows. An emptied relation
    // thus keeps its place in the map, and databaseOf still writes its header.
    std::vector<std::string>& texts = rows[name];
    for (std::size_t row = 0; row < relation.getN(); ++row) {
      texts.push_back(rowText(relation, row));
    }
  }
  return rows;
}

// Whether the two queries differ over the database text, compared as
// `matching` says.
bool differOn(const std::string& database, const std::string& expected, const std::string& actual,
              const Matching& matching) {
  Engine engine;
  Warnings warnings;
  engine.loadText(database, warnings);
  const Evaluation a = engine.evaluate(expected);
  const Evaluation b = engine.evaluate(actual);
  // A query that fails has no result, and the pair then counts as not differing, which also keeps
  // the dereferences valid. So a true answer says two things: both queries could be evaluated, and
  // their results differ under matching.
  return a.result && b.result && !differenceOf(*a.result, *b.result, matching).none();
}

// The database text of `rows`, relations under the headers of `database`.
std::string databaseOf(const std::map<std::string, std::vector<std::string>>& rows,
                       const std::string& database) {
  std::string text = "query\n";
  for (const auto& [name, lines] : rows) {
    // The newline before the name keeps R( from matching inside a longer name such as OldR(. Where
    // the header opens the text, as R's does in RELATIONS, find returns npos, and header + 1 wraps
    // around to 0, which is just where that header begins.
    const std::size_t header = database.find("\n" + name + "(");
    text += database.substr(header + 1, database.find('\n', header + 1) - header) + "\n";
    for (const std::string& line : lines) {
      text += line + "\n";
    }
    text += "\n";
  }
  return text;
}

// A counterexample is rows of the database, in their order; the queries
// differ on it; and taking away any one row makes them agree.
void expectSmallestCounterexample(const std::string& counterexample, const std::string& database,
                                  const std::string& expected, const std::string& actual,
                                  const Matching& matching) {
  const auto kept = rowsByRelation(counterexample);
  const auto all = rowsByRelation(database);
  for (const auto& [name, rows] : kept) {
    // A failed ASSERT leaves this function at once, so at(name) below is not asked for a relation
    // the database lacks.
    ASSERT_TRUE(all.contains(name)) << name;
    // A subsequence of the relation's rows.
    auto from = all.at(name).begin();
    // The search for each row starts just past the last match, so order and repeats both count.
    // Against R's 3,y 1,x 2,x 1,x 4,z, the rows 1,x 1,x match the second and fourth; 1,x 3,y would
    // fail, since 3,y stands only before 1,x. The ASSERT also keeps the iterator from being moved
    // past the end.
    for (const std::string& row : rows) {
      from = std::find(from, all.at(name).end(), row);
      ASSERT_NE(from, all.at(name).end()) << name << ": " << row;
      ++from;
    }
  }
  EXPECT_TRUE(counterexample.starts_with(actual + "\n"));
  EXPECT_TRUE(differOn(counterexample, expected, actual, matching)) << counterexample;
  // Minimal here means that no single row can go: each row is left out in turn, and the queries
  // are expected to agree on what remains. Whether some other choice of rows would be smaller
  // still is not asked.
  for (const auto& [name, rows] : kept) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // A new copy for each row keeps exactly one row missing at a time. Erasing from kept itself
      // would pile up the removals and shift the indexes.
      auto fewer = kept;
      fewer[name].erase(fewer[name].begin() + static_cast<std::ptrdiff_t>(i));
      EXPECT_FALSE(differOn(databaseOf(fewer, database), expected, actual, matching))
          << "without row " << i << " of " << name << ":\n"
          << counterexample;
    }
  }
}

TEST_F(Diff, QueriesThatDifferGiveTheirRowsAndTheSmallestCounterexample) {
  const std::string sailors = readAll(RAEVAL_EXAMPLES_DIR "/sailors.db");
  constexpr Matching SETS{Matching::Rows::AsSets, false};
  // In the first pair GT(a, 1) drops 1,x and GTE(a, 1) keeps it. In the second, R without S is 3,y
  // and 1,x, while S without R is 5,w, so the sides share nothing and all three rows are reported.
  const struct {
    std::string expected, actual, database;
    std::string option;  // of the comparison, as `matching` says
    // This must say the same as option: the command compares by option, and
    // expectSmallestCounterexample checks its work by matching. With --bag, for example, 1,x comes
    // once from project and twice from R, so + 1,x is the surplus copy, which a comparison as sets
    // would not see.
    Matching matching;
    std::vector<std::string> reported;  // lines the report holds
  } pairs[] = {
      {"select(R, GT(a, 1))", "select(R, GTE(a, 1))", RELATIONS, "", SETS, {"+ 1,x"}},
      {"minus(R, S)", "minus(S, R)", RELATIONS, "", SETS, {"- 1,x", "- 3,y", "+ 5,w"}},
      {"project(R, a)",
       "project(R, b)",
       RELATIONS,
       "",
       SETS,
       {"- columns (a int)", "+ columns (b char(5))"}},
      {"project(R, a, b)", "R", RELATIONS, "--bag", {Matching::Rows::AsBags, false}, {"+ 1,x"}},
      {"project(R, a, b)",
       "R",
       RELATIONS,
       "--ordered",
       {Matching::Rows::InOrder, false},
       {"- 1,x", "+ 3,y"}},
      {"rename(R, T(x, b))",
       "R",
       RELATIONS,
       "--names",
       {Matching::Rows::AsSets, true},
       {"- columns (x int, b char(5))", "+ columns (a int, b char(5))"}},
      // Sailors who reserved a red boat, against those who reserved boat
      // 102: the same on the course's database, but not once Rusty
      // reserves the other red boat.
      {"project(select(product(select(product(Sailors, rename(Reserves, R(rsid, rbid, day))), "
       "EQ(sid, rsid)), select(Boats, EQ(color, red))), EQ(rbid, bid)), sname)",
       "project(select(product(Sailors, rename(select(Reserves, EQ(bid, 102)), "
       "R(rsid, rbid, day))), EQ(sid, rsid)), sname)",
       sailors + "58,104,11/12/98\n",
       "",
       SETS,
       {"- Rusty"}},
  };
  for (const auto& pair : pairs) {
    writeAll(folder / "db", pair.database);
    std::vector<std::string> options = {"--db", "db", "--counterexample", "cx"};
    if (!pair.option.empty()) {
      options.push_back(pair.option);
    }
    const Outcome outcome = diff(pair.expected, pair.actual, options);
    EXPECT_EQ(outcome.status, 1) << pair.actual << "\n" << outcome.out << outcome.err;
    EXPECT_TRUE(outcome.out.starts_with(path("db") + ": differ (- is " + path("expected.ra") +
                                        "'s, + is " + path("actual.ra") + "'s)\n"))
        << outcome.out;
    for (const std::string& line : pair.reported) {
      // Newlines on both sides make this match a whole line, so a reported row is not found inside
      // a longer one. The heading supplies the newline before the first row.
      EXPECT_NE(outcome.out.find("\n" + line + "\n"), std::string::npos) << line << " in:\n"
                                                                         << outcome.out;
    }
    const std::string counterexample = readAll(folder / "cx");
    EXPECT_NE(outcome.out.find("counterexample:\n" + counterexample), std::string::npos)
        << outcome.out;
    expectSmallestCounterexample(counterexample, pair.database, pair.expected, pair.actual,
                                 pair.matching);
  }
}

TEST_F(Diff, ReportsEachDatabaseAndShrinksTheFirstThatDiffers) {
  // No row of R in db has an a above 4, so both queries give nothing there and agree with 0 rows.
  // In this file 7 is greater than 5 but not than 7, so only EXPECTED keeps 7,q. Its first line,
  // S, names a relation it does not hold, so the database's own query must take no part in the
  // comparison.
  writeAll(folder / "other", "S\nR(a int, b char(5))\n7,q\n");
  const Outcome outcome = diff("select(R, GT(a, 5))", "select(R, GT(a, 7))",
                               {"--db", "db", "--db=" + path("other"), "--db", "db", "--verbose"});
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  const std::string out = outcome.out;
  EXPECT_TRUE(out.starts_with(path("db") + ": same (0 rows)\n" + path("other") + ": differ (- is " +
                              path("expected.ra") + "'s, + is " + path("actual.ra") + "'s)\n"))
      << out;
  EXPECT_NE(out.find("shrinking: "), std::string::npos) << out;
  EXPECT_NE(out.find("counterexample:\nselect(R, GT(a, 7))\nR(a int, b char(5))\n7,q\n\n"),
            std::string::npos)
      << out;
  // The list goes on past the database that differs: the third, db again, is still compared and
  // reported, and the exit status stays 1.
  EXPECT_TRUE(out.ends_with(path("db") + ": same (0 rows)\n")) << out;
  // The counterexample is shown once, after the first database that differs.
  EXPECT_EQ(out.find("counterexample:"), out.rfind("counterexample:"));
}

TEST_F(Diff, TakesTheRelationsOfActualOrElseOfExpected) {
  writeAll(folder / "expected.ra", "R\n" + RELATIONS);
  writeAll(folder / "actual.ra", "project(R, a, b)\n");
  // With no --db the relations come from the query files. ACTUAL holds only a query here, so those
  // of EXPECTED are used. As bags, R has 1,x twice and project gives it once, hence - 1,x on
  // EXPECTED's side.
  const Outcome fromExpected = diffWith({"--bag", path("expected.ra"), path("actual.ra")});
  EXPECT_EQ(fromExpected.status, 1) << fromExpected.err;
  EXPECT_TRUE(fromExpected.out.starts_with(path("expected.ra") + ": differ (- is " +
                                           path("expected.ra") + "'s, + is " + path("actual.ra") +
                                           "'s)\n- 1,x\n"))
      << fromExpected.out;

  // Now ACTUAL brings an R of its own with the single row 1,x, and it wins over EXPECTED's. Over
  // one row nothing repeats, so even --bag finds the queries the same.
  writeAll(folder / "actual.ra", "project(R, a, b)\nR(a int, b char(5))\n1,x\n");
  const Outcome fromActual = diffWith({"--bag", path("expected.ra"), path("actual.ra")});
  EXPECT_EQ(fromActual.status, 0) << fromActual.out << fromActual.err;
  EXPECT_EQ(fromActual.out, path("actual.ra") + ": same (1 row)\n");
  // Both hold relations, and other ones: which were used is said.
  EXPECT_EQ(fromActual.err,
            "raeval: warning: \"" + path("expected.ra") + "\" and \"" + path("actual.ra") +
                "\" hold different relations, and the queries are compared over "
                "those of \"" +
                path("actual.ra") + "\"; --db DATABASE names the database to compare over\n");
  writeAll(folder / "actual.ra", "project(R, a, b)\n" + RELATIONS);
  EXPECT_EQ(diffWith({path("expected.ra"), path("actual.ra")}).err, "");
}

TEST_F(Diff, NotesTheSameRowsUnderColumnsInAnotherOrderOrNamedOtherwise) {
  // The first two cases must stay without a note. In the first only the names are swapped, and
  // names do not count by default. In the second the columns are turned round and renamed as well,
  // so the names give no way to match them up. The last two differ in one respect each, order or
  // names.
  const struct {
    std::string expected, actual;
    std::vector<std::string> options;
    std::string note;  // empty: none
  } cases[] = {
      {"project(R, a, b)", "rename(project(R, a, b), T(b, a))", {"--db", "db"}, ""},
      {"R", "project(rename(R, T(x, y)), y, x)", {"--db", "db"}, ""},
      {"project(R, b, a)",
       "project(R, a, b)",
       {"--db", "db"},
       "the same rows, with the columns in another order: (a int, b char(5)) where (b "
       "char(5), a int) is expected\n"},
      {"project(R, a, b)",
       "rename(project(R, a, b), T(x, y))",
       {"--db", "db", "--names"},
       "the same rows, the columns named otherwise: (x int, y char(5)) where (a int, b "
       "char(5)) is expected\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = diff(c.expected, c.actual, c.options);
    if (c.note.empty()) {
      EXPECT_EQ(outcome.out.find("the same rows"), std::string::npos) << c.actual << outcome.out;
    } else {
      EXPECT_EQ(outcome.status, 1) << c.actual;
      EXPECT_NE(outcome.out.find("\n" + c.note), std::string::npos) << c.actual << "\n"
                                                                    << outcome.out;
    }
  }
}

TEST_F(Diff, TellsWhatLineOneOfAQueryFileWasMeantAs) {
  const Outcome comment = diff("# the model\nproject(R, a)", "project(R, a)");
  EXPECT_EQ(comment.status, 2);
  EXPECT_TRUE(comment.err.starts_with(
      "raeval: error: " + path("expected.ra") +
      ": the first line must be the query, and this one looks like a comment (it begins with "
      "\"#\"); a query file has no comments; line 2 holds a query: the query must be line 1\n"))
      << comment.err;
  const Outcome step = diff("project(R, a)", "A = project(R, a)");
  EXPECT_EQ(step.status, 2);
  EXPECT_NE(step.err.find(": line 1 is a named step, NAME = QUERY"), std::string::npos) << step.err;
  const Outcome table = diff("project(R, a)", "a,b\n1,x");
  EXPECT_EQ(table.status, 2);
  EXPECT_NE(table.err.find(path("actual.ra") +
                           ": line 1 reads as the header row of a CSV table (names between "
                           "commas), where a query file has its query: a CSV table is no query "
                           "file"),
            std::string::npos)
      << table.err;
}

TEST_F(Diff, ListsTwentyRowsOfEachSideThenCountsTheRest) {
  std::string many = "R(a int)\n";
  for (int i = 0; i < 25; ++i) {
    many += std::to_string(i) + "\n";
  }
  writeAll(folder / "db", many);
  const Outcome outcome = diff("R", "select(R, LT(a, 0))", {"--db", "db", "--no-shrink"});
  EXPECT_EQ(outcome.status, 1);
  // One heading, 20 rows and the line that counts the rest make 22. The second query keeps none of
  // the 25 rows, so 0 to 24 are all EXPECTED's: 0 to 19 are listed and 5 are counted. With
  // --no-shrink no counterexample adds lines.
  EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 22) << outcome.out;
  EXPECT_TRUE(outcome.out.ends_with("- 19\n- ... 5 more rows\n")) << outcome.out;
  EXPECT_EQ(outcome.out.find("counterexample"), std::string::npos);
}

TEST_F(Diff, TellsEachQuerysMessagesOnceUnderItsFile) {
  // The same database is given twice so that the queries are compared twice, yet their messages
  // must be told once. An unknown comparison is reported but does not stop the evaluation, so the
  // run can still end with 0.
  const Outcome outcome = diff("select(R, FOO(a, 1))", "select(R, EQ(a, 01))",
                               {"--db", "db", "--db", "db", "--no-shrink"});
  EXPECT_EQ(outcome.status, 0) << outcome.out;
  EXPECT_EQ(outcome.err.find("raeval: " + path("expected.ra") +
                             ":\nSYNTAX ERROR! - unknown comparison: \"FOO(a, 1)\"\n"),
            0u)
      << outcome.err;
  const std::size_t actualAt = outcome.err.find("raeval: " + path("actual.ra") + ":\n");
  ASSERT_NE(actualAt, std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("raeval: warning: ", actualAt), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find("SYNTAX ERROR!"), outcome.err.rfind("SYNTAX ERROR!"));

  const Outcome silenced = diff("select(R, FOO(a, 1))", "select(R, EQ(a, 01))",
                                {"--db", "db", "--no-warnings", "--no-shrink"});
  EXPECT_EQ(silenced.err.find("raeval: warning"), std::string::npos) << silenced.err;
  EXPECT_NE(silenced.err.find("SYNTAX ERROR!"), std::string::npos) << silenced.err;
}

TEST_F(Diff, TroubleExitsWith2AndSaysWhere) {
  writeAll(folder / "expected.ra", "R\n");
  writeAll(folder / "actual.ra", "project(R, a)\n");
  writeAll(folder / "bad.ra", "project(Rr, a)\n");
  const std::string expected = path("expected.ra");
  const std::string actual = path("actual.ra");
  // Wrong use of the command line and trouble with the files end alike, with status 2 and a
  // message. Among the cases, --counterexample a and --counterexample=b count as one option given
  // twice, and a --row-limit of 3 is too low for the 5 rows of R.
  const struct {
    std::vector<std::string> arguments;
    std::string message;  // what standard error begins with
  } cases[] = {
      {{expected}, "raeval: diff takes two query files, EXPECTED and ACTUAL (found 1)\n"},
      {{"--bogus", expected, actual}, "raeval: unknown option \"--bogus\"\n"},
      {{"--db"}, "raeval: --db takes a file: --db FILE\n"},
      {{path("db"), expected, actual},
       "raeval: diff takes two query files, EXPECTED and ACTUAL (found 3); a database to "
       "evaluate both over is given with --db: raeval diff --db DATABASE EXPECTED ACTUAL\n"},
      {{"--counterexample", "a", expected, actual, "--counterexample=b"},
       "raeval: --counterexample is given twice, and it takes one value: give it once\n"},
      {{"--bag=yes", expected, actual}, "raeval: --bag takes no value: write --bag alone\n"},
      {{"--bag", "--ordered", expected, actual}, "raeval: --bag and --ordered compare rows"},
      {{"--row-limit", "0", expected, actual}, "raeval: --row-limit takes a number"},
      {{expected, path("missing.ra")}, "raeval: error: cannot read query file \""},
      {{"--db", "db", "-", actual}, "raeval: diff reads files, not standard input"},
      {{"--db", "db", "--no-shrink", "--counterexample", "cx", expected, actual},
       "raeval: --counterexample writes what shrinking finds"},
      {{expected, actual}, "raeval: error: neither \""},
      {{"--db", path("missing"), expected, actual}, "raeval: error: cannot read database file"},
      {{"--db", "db", expected, path("bad.ra")},
       "raeval: error: " + path("bad.ra") + ": relation \"Rr\" is not in the database"},
      {{"--db", "db", "--row-limit", "3", expected, actual},
       "raeval: error: " + path("db") + ": relation \"R\" has more than 3 rows"},
      {{"--db", "db", "--counterexample", "db", expected, actual},
       "raeval: error: the counterexample file \"" + path("db") + "\" is a database file"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = diffWith(c.arguments);
    EXPECT_EQ(outcome.status, 2) << c.message;
    EXPECT_TRUE(outcome.err.starts_with(c.message)) << c.message << "\n" << outcome.err;
  }
  // One case names db as the file to write the counterexample to; the refusal must come before
  // anything is written over it.
  EXPECT_EQ(readAll(folder / "db"), RELATIONS);
}

TEST_F(Diff, IsTheSubcommandThatAFirstArgumentDiffNames) {
  writeAll(folder / "expected.ra", "R\n");
  writeAll(folder / "actual.ra", "select(R, GT(a, 1))\n");
  // This runs the program itself rather than diffCommand, and the report shows the file names just
  // as they were given, without the folder. GT(a, 1) drops 1,x from R, which gives the first line
  // of the difference.
  const Outcome program = runRaeval(folder, "diff --db db --no-shrink expected.ra actual.ra");
  EXPECT_EQ(program.status, 1) << program.err;
  EXPECT_TRUE(program.out.starts_with("db: differ (- is expected.ra's, + is actual.ra's)\n- 1,x\n"))
      << program.out;

  const Outcome help = runRaeval(folder, "diff --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, std::string(DIFF_USAGE));

  // A database file named diff is written ./diff.
  writeAll(folder / "diff", "R\n" + RELATIONS);
  // The ./ makes the first argument a path and no longer the subcommand's name. The trailing -
  // sends the result to standard output, where all five rows of R appear in file order, the repeat
  // kept.
  const Outcome database = runRaeval(folder, "./diff -");
  EXPECT_EQ(database.status, 0) << database.err;
  EXPECT_TRUE(database.out.ends_with("\n(a int, b char(5))\n3,y\n1,x\n2,x\n1,x\n4,z\n\n"))
      << database.out;
}

}  // namespace
}  // namespace raeval
