// Queries given on the command line, over files of relations alone or with
// a query line, and databases read from standard input.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Process.h"

namespace raeval {
namespace {

using namespace raeval::testing;

// Gives the program queries and databases in each way it accepts them and compares its files and
// streams exactly. This text has no query line, so a test can write it alone or put one in front.
// Only Lubber, with 8, is rated above 7.
const std::string RELATIONS =
    "Sailors(sid int, sname char(20), rating int)\n22,Dustin,7\n31,Lubber,8\n\n"
    "Boats(bid int, color char(10))\n101,red\n";

TEST(Inputs, AQueryGivenIsEvaluatedOverRelationsAloneOrInPlaceOfLineOne) {
  const TemporaryFolder folder;
  std::ofstream(folder / "relations.db") << RELATIONS;
  std::ofstream(folder / "queried.db") << "Boats\n" << RELATIONS;
  const std::string query = shellQuoted("project(select(Sailors, GT(rating, 7)), sname)");
  for (const std::string file : {"relations.db", "queried.db"}) {
    const Outcome outcome = runRaeval(folder, "--query " + query + " " + file + " out");
    EXPECT_EQ(outcome.status, 0) << file << outcome.err;
    EXPECT_EQ(outcome.err, "") << file;
    // The copy's line 1 is the query evaluated, in place of the file's own
    // or before a header line 1, so that the result file's query gives its
    // last block.
    const std::string copy = "project(select(Sailors, GT(rating, 7)), sname)\n" + RELATIONS;
    EXPECT_EQ(readAll(folder / "out"), copy + "\n(sname char(20))\nLubber\n\n") << file;
    const Outcome again = runRaeval(folder, "out -");
    EXPECT_TRUE(again.out.ends_with("\n(sname char(20))\nLubber\n\n\n(sname char(20))\nLubber\n\n"))
        << again.out;
  }
  // Standard output holds the same copy.
  EXPECT_TRUE(runRaeval(folder, "-q Boats relations.db -").out.starts_with("Boats\nSailors("));
  const Outcome shortForm = runRaeval(folder, "-q Boats -f csv relations.db -");
  EXPECT_EQ(shortForm.out, "bid,color\n101,red\n");
}

TEST(Inputs, ErrorsPointIntoTheQueryGiven) {
  const TemporaryFolder folder;
  std::ofstream(folder / "relations.db") << RELATIONS;
  const Outcome missing =
      runRaeval(folder, "-q " + shellQuoted("project(Sailor, sname)") + " relations.db out");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "raeval: error: relation \"Sailor\" is not in the database file; did you mean "
            "\"Sailors\"?\n  project(Sailor, sname)\n          ^^^^^^\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "out"));
  const Outcome empty = runRaeval(folder, "--query ' ' relations.db out");
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "raeval: error: the query given with --query is empty\n");
  const Outcome noQuery = runRaeval(folder, "--query");
  EXPECT_EQ(noQuery.status, 2);
}

TEST(Inputs, StandardInputIsTheDatabaseAndItsCopy) {
  const TemporaryFolder folder;
  std::ofstream(folder / "db") << "select(Sailors, GT(rating, 7))\n" << RELATIONS;
  const std::string database = readAll(folder / "db");
  // A pipe, which cannot be read twice, and a file given as standard input.
  for (const std::string& feeder : {std::string("cat db"), std::string()}) {
    // An empty feeder means no pipe, so the shell redirects the file instead.
    const Outcome outcome = runRaeval(folder, feeder.empty() ? "- - < db" : "- -", feeder);
    EXPECT_EQ(outcome.status, 0) << feeder << outcome.err;
    EXPECT_EQ(outcome.out, database + "\n(sid int, sname char(20), rating int)\n31,Lubber,8\n\n")
        << feeder;
  }
  // The query comes from the option, so the first line of the piped database is not evaluated.
  const Outcome withQuery = runRaeval(folder, "-q Boats -f tsv - out", "cat db");
  EXPECT_EQ(withQuery.status, 0);
  EXPECT_EQ(readAll(folder / "out"), "bid\tcolor\n101\tred\n");
}

}  // namespace
}  // namespace raeval
