// What the page asks of the engine: the places its JSON points at lie in
// the text the page sent, over statements of several lines and after a
// NAME =; and no text of statements, however broken, makes it fail.

#include "web/Page.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace raeval::web {
namespace {

// The first line is a query, as in a database file, and it is the very text that
// RunsAQueryLeftAsItWasOnTheVeryFile types as its statement. Changing one without the other would
// make that test compare two different queries.
const std::string BOATS =
    "project(Boats, bid)\n"
    "Boats(bid int, color char(10))\n101,red\n102,green\n103,red\n";

// Every "start" and its "length" of a JSON answer, in order.
std::vector<std::pair<std::size_t, std::size_t>> placesIn(const std::string& json) {
  // Static, so that the pattern is compiled once and not in each of the 2000 rounds below. It
  // wants "length" right after "start", without spaces: if the JSON were laid out otherwise, no
  // place would be found, and the counts asserted in the first test would show it.
  static const std::regex place(R"re("start":(\d+),"length":(\d+))re");
  std::vector<std::pair<std::size_t, std::size_t>> places;
  // A default-constructed iterator marks the end. The iterator points into json, which the caller
  // keeps alive for the whole call, also where it passes a temporary.
  for (auto match = std::sregex_iterator(json.begin(), json.end(), place);
       match != std::sregex_iterator(); ++match) {
    places.emplace_back(std::stoul((*match)[1]), std::stoul((*match)[2]));
  }
  return places;
}

TEST(Page, PlacesMarksInTheLinesTheStatementsWereTypedOn) {
  Page page;
  const std::string statements =
      "Red = select(Boats,\n"
      "             EQ(color, red))\n"
      "project(Red,\n"
      "   bd)\n";
  const std::string json = page.run(BOATS, statements, "boats.db");
  EXPECT_NE(json.find(R"("mode":"statements")"), std::string::npos) << json;
  // The two steps, then the error's mark in the second.
  const auto places = placesIn(json);
  // Fatal, because the indexing below would read past the end of a shorter list.
  ASSERT_EQ(places.size(), 3u) << json;
  // Places count bytes from the start of all the statements, newlines included. This one is 0 and
  // 48; the second statement starts at 49, after the newline, and bd is at 65 with length 2.
  EXPECT_EQ(statements.substr(places[0].first, places[0].second),
            "Red = select(Boats,\n             EQ(color, red))");
  EXPECT_EQ(statements.substr(places[1].first, places[1].second), "project(Red,\n   bd)");
  EXPECT_EQ(statements.substr(places[2].first, places[2].second), "bd");
  // A warning in a named step falls in its query, after "NAME =".
  const std::string named = "X = select(Boats, EQ(1, 1))";
  const auto warned = placesIn(page.run(BOATS, named, "boats.db"));
  ASSERT_EQ(warned.size(), 2u);
  // The mark is at 21, counted from the X. Counted from the query alone it would be 17, and the
  // text there is " EQ(".
  EXPECT_EQ(named.substr(warned[1].first, warned[1].second), "1, 1");
}

TEST(Page, RunsAQueryLeftAsItWasOnTheVeryFile) {
  Page page;
  for (const std::string& database : std::vector<std::string>{
           BOATS, "\xEF\xBB\xBF" + BOATS, "project(Boats, bid)\r\nBoats(bid int)\r\n101\r\n"}) {
    page.run(database, "project(Boats, bid)", "boats.db");
    // The result file holds a copy of the database, so equality also shows that the byte order
    // mark and the carriage returns came through unchanged.
    EXPECT_EQ(page.resultFile(), raeval::run(database).result);
  }
  // The result reads the file the page made, which outlives the run.
  EXPECT_EQ(page.resultText(0, "csv"), "bid\n101\n");
}

TEST(Page, RefusesTheCommandsThatReadOrWriteFiles) {
  Page page;
  for (const std::string command :
       {"\\read other.db", "\\save out.db", "\\save! out.db", "\\save"}) {
    // A valid statement comes first, so the command is met on a later line of statements that have
    // already begun well.
    const std::string json = page.run(BOATS, "Boats\n" + command, "boats.db");
    EXPECT_NE(json.find("raeval: error: the page has no files: open a database with "),
              std::string::npos)
        << command << "\n"
        << json;
    EXPECT_NE(json.find(R"("status":1)"), std::string::npos) << command;
  }
}

TEST(Page, AnswersAnyStatementsWithPlacesInsideThem) {
  const std::vector<std::string> pieces = {"select(",
                                           "project(",
                                           "Boats",
                                           "Red",
                                           " = ",
                                           "=",
                                           ",",
                                           ")",
                                           "(",
                                           "\n",
                                           "  ",
                                           "\t",
                                           "EQ(color, red)",
                                           "GT(bid, 101)",
                                           "'",
                                           "\\d",
                                           "\\read x",
                                           "\\q",
                                           "\\explain ",
                                           "\xff",
                                           std::string(1, '\0'),
                                           "\xE2\x82",
                                           "bid",
                                           "union(",
                                           "\r"};
  std::mt19937 random(2027);
  // One page serves all the rounds, so whatever a broken run leaves in it is there for the next.
  Page page;
  for (int round = 0; round < 2000; ++round) {
    std::string statements;
    // Zero pieces are possible, so empty statements are tried too.
    for (int piece = std::uniform_int_distribution<int>(0, 12)(random); piece > 0; --piece) {
      statements +=
          pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    }
    const std::string json = page.run(BOATS, statements, "boats.db");
    ASSERT_TRUE(json.starts_with(R"({"mode":)")) << statements;
    for (const auto& [start, length] : placesIn(json)) {
      // A mark may end exactly at the end of the text, hence not strictly less; for empty
      // statements only 0 and 0 fits.
      ASSERT_LE(start + length, statements.size()) << statements << "\n" << json;
    }
  }
}

}  // namespace
}  // namespace raeval::web
