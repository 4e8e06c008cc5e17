#include "store/Database.h"

#include <gtest/gtest.h>

#include <string>

#include "store/Error.h"

namespace raeval {
namespace {

std::string block(const Relation& relation) {
  std::string out;
  relation.write(out);
  return relation.getName() + "|" + out;
}

// The relation `name` as loaded from `text`, written as NAME|BLOCK, or
// "none" when it is not found.
std::string loaded(std::string_view text, std::string_view name) {
  const Database database(text);
  const std::optional<Relation> relation = database.load(name);
  return relation ? block(*relation) : "none";
}

TEST(NextLine, CutsLinesAndTheirEnds) {
  const std::string_view text = "a\r\nb\n\nc\rd\r";
  std::size_t position = 0;
  std::vector<std::string_view> lines;
  while (position < text.size()) {
    lines.push_back(nextLine(text, position));
  }
  EXPECT_EQ(lines, (std::vector<std::string_view>{"a", "b", "", "c\rd\r"}));
}

TEST(Database, QueryLineIsTheFirstLine) {
  EXPECT_EQ(Database("R\r\nR(a int)\n").getQueryLine(), "R");
  EXPECT_EQ(Database("union(R, S)").getQueryLine(), "union(R, S)");
  EXPECT_EQ(Database("").getQueryLine(), "");
}

TEST(Database, LoadsBlocks) {
  const struct {
    const char* about;
    std::string_view text, name, expected;
  } cases[] = {
      {"plain", "R\nR(a int, b char(10))\n1,x\n2, y\n\nS(a int)\n7\n", "R",
       "R|R(a int, b char(10))\n1,x\n2,y\n"},
      {"second block", "R\nR(a int)\n1\n\nS(a int)\n7\n", "S", "S|S(a int)\n7\n"},
      {"last line without line feed is a row", "S\nS(a int)\n7", "S", "S|S(a int)\n7\n"},
      {"header as last line", "S\nS(a int)", "S", "S|S(a int)\n"},
      {"header then empty line", "S\nS(a int)\n\n1\n", "S", "S|S(a int)\n"},
      {"crlf", "R\r\nR(a int, b int)\r\n1,2\r\n\r\n3,4\r\n", "R", "R|R(a int, b int)\n1,2\n"},
      {"blanks-only line is a row", "R\nR(a int, b int)\n1,2\n   \n3,4\n", "R",
       "R|R(a int, b int)\n1,2\n,\n3,4\n"},
      {"block runs into the next", "R\nR(a int)\n1\nS(b int)\n2\n", "R",
       "R|R(a int)\n1\nS(b int)\n2\n"},
      {"the next block is still found", "R\nR(a int)\n1\nS(b int)\n2\n", "S", "S|S(b int)\n2\n"},
      {"a longer name is not a header", "R\nRS(a int)\n1\n\nR(b int)\n2\n", "R", "R|R(b int)\n2\n"},
      {"a data line is not a header", "R\nQ(a int)\nR,5\n\nR(b int)\n2\n", "R", "R|R(b int)\n2\n"},
      {"the query line is not a header", "R(a int)\nS(a int)\n", "R", "none"},
      {"a header with leading blanks is not found", "R\n R(a int)\n1\n", "R", "none"},
      {"missing", "R\nS(a int)\n1\n", "R", "none"},
      {"only a query line", "R", "R", "none"},
      {"unseen opener, closer and blanks", "R\nR(a int,bb int]\n1,2\n", "R",
       "R|R(a int, b int)\n1,2\n"},
      {"empty header", "R\nR(\n1\n", "R", "R|R( int)\n1\n"},
      {"comma as last character", "R\nR(a int,\n1,2\n", "R", "R|R(a int,  int)\n1,2\n"},
      {"surplus fields are dropped", "R\nR(a int)\n1,2,3\n", "R", "R|R(a int)\n1\n"},
      {"missing fields are empty", "R\nR(a int, b int, c int)\n1\n", "R",
       "R|R(a int, b int, c int)\n1,,\n"},
      {"the first of two blocks wins", "R\nR(a int)\n1\n\nR(b int)\n2\n", "R", "R|R(a int)\n1\n"},
      {"names may hold any byte", std::string_view("x\nR\0\xff(a int)\n1\n", 15),
       std::string_view("R\0\xff", 3), std::string_view("R\0\xff|R\0\xff(a int)\n1\n", 17)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(loaded(c.text, c.name), c.expected) << c.about;
  }
}

std::string repeated(std::string_view piece, std::size_t times, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) {
    out += (i > 0 ? separator : "");
    out += piece;
  }
  return out;
}

std::string loadError(const std::string& text) {
  try {
    Database(text).load("R");
  } catch (const Error& error) {
    return error.what();
  }
  return "no error";
}

TEST(Database, KeepsToTheLimits) {
  const std::string fifty = "R(" + repeated("c int", 50, ", ") + ")";
  const std::string fiftyFields = repeated("1", 50, ",");
  EXPECT_EQ(loaded("R\n" + fifty + "\n" + fiftyFields + "\n", "R").size(),
            2 + fifty.size() + 1 + fiftyFields.size() + 1);
  EXPECT_EQ(loadError("R\n" + fifty.substr(0, fifty.size() - 1) + ", d int)\n"),
            "relation \"R\" has more than 50 columns (line 2)");
  EXPECT_EQ(loadError("R\nR(a int)\n2\n" + fiftyFields + ",1\n"),
            "relation \"R\", line 4: more than 50 fields");

  const std::string rows = repeated("1", 10000, "\n");
  EXPECT_EQ(Database("R\nR(a int)\n" + rows + "\n").load("R")->getN(), 10000u);
  EXPECT_EQ(loadError("R\nR(a int)\n" + rows + "\n1\n"),
            "relation \"R\" has more than 10000 rows (line 10003)");
}

TEST(ResultText, CopiesLinesWithLineFeedsAndAppendsTheBlock) {
  Relation relation = *Database("R\nR(a int)\n1\n").load("R");
  relation.setName("");
  const struct {
    std::string_view database, expected;
  } cases[] = {
      {"R\nR(a int)\n1\n", "R\nR(a int)\n1\n\n(a int)\n1\n\n"},
      {"R\nR(a int)\n1", "R\nR(a int)\n1\n\n(a int)\n1\n\n"},
      {"R\r\nR(a int)\r\n1\r\n", "R\nR(a int)\n1\n\n(a int)\n1\n\n"},
      {"R\r\nx\ry\r", "R\nx\ry\r\n\n(a int)\n1\n\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resultText(c.database, relation), c.expected);
  }
}

}  // namespace
}  // namespace raeval
