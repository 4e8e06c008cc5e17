/*
 * Checks how a database text is split into a query line and relation blocks, how far it may grow,
 * and how it is copied out with a result appended. Most tests follow one path: names are
 * registered with want, readWanted loads their blocks, and find hands them out, so a lookup means
 * something only after the other two steps. Small helpers run that path and reduce its outcome to
 * one string, be it the written block, the error message or the warnings, which tables of cases
 * then compare. The last tests place cuts between pieces at awkward spots.
 */
#include "store/files/Database.h"

#include <gtest/gtest.h>

#include "Repeated.h"

#include <string>

#include "store/messages/Error.h"

namespace raeval {
namespace {

using raeval::testing::repeated;

// The relation is handed to the sink as text and joined here, so the tests don't depend on how
// many calls the writing takes.
std::string written(const Relation& relation) {
  std::string out;
  relation.write([&](std::string_view text) { out.append(text); });
  return out;
}

// The relation `name` as found in `text` and written as a result block, or
// "none" when it is not found.
std::string loaded(std::string_view text, std::string_view name) {
  TextSource source(text);
  Warnings warnings;
  Database database(source, warnings);
  database.want(name, name);
  database.readWanted();
  // A name without a header yields a null block, which must be tested before a Relation is built
  // on it.
  const std::shared_ptr<const Block> block = database.find(name);
  return block != nullptr ? written(Relation(block)) : "none";
}

TEST(NextLine, CutsLinesAndTheirEnds) {
  const std::string_view text = "a\r\nb\n\nc\rd\r";
  std::size_t position = 0;
  std::vector<std::string_view> lines;
  while (position < text.size()) {
    // The caller finds the line feed and passes its place, or npos for a last line without one.
    // nextLine moves position past the line, which is what ends this loop. One "\r" goes only when
    // a line feed follows it, so "c\rd\r" at the end of the text keeps both of its own.
    lines.push_back(nextLine(text, position, text.find('\n', position)));
  }
  EXPECT_EQ(lines, (std::vector<std::string_view>{"a", "b", "", "c\rd\r"}));
}

TEST(Database, QueryLineIsTheFirstLine) {
  // An empty text and one that starts with a line feed both give an empty query line rather than
  // an error.
  for (const auto& [text, line] :
       {std::pair{"R\r\nR(a int)\n", "R"}, {"union(R, S)", "union(R, S)"}, {"", ""}, {"\n", ""}}) {
    TextSource source(text);
    Warnings warnings;
    EXPECT_EQ(Database(source, warnings).getQueryLine(), line);
  }
}

// Rows are fitted to the header and not checked against its types: with two columns a line of
// blanks becomes ",", and "S(b int)" inside R's block is kept as the text of an int field. The
// case with a zero byte passes explicit lengths, 15 and 3, because a view made from a plain
// literal would stop at that byte.
TEST(Database, LoadsBlocks) {
  const struct {
    const char* about;
    std::string_view text, name, expected;
  } cases[] = {
      {"plain", "R\nR(a int, b char(10))\n1,x\n2, y\n\nS(a int)\n7\n", "R",
       "(a int, b char(10))\n1,x\n2,y\n"},
      {"second block", "R\nR(a int)\n1\n\nS(a int)\n7\n", "S", "(a int)\n7\n"},
      {"last line without line feed is a row", "S\nS(a int)\n7", "S", "(a int)\n7\n"},
      {"header as last line", "S\nS(a int)", "S", "(a int)\n"},
      {"header then empty line", "S\nS(a int)\n\n1\n", "S", "(a int)\n"},
      {"crlf", "R\r\nR(a int, b int)\r\n1,2\r\n\r\n3,4\r\n", "R", "(a int, b int)\n1,2\n"},
      {"blanks-only line is a row", "R\nR(a int, b int)\n1,2\n   \n3,4\n", "R",
       "(a int, b int)\n1,2\n,\n3,4\n"},
      {"block runs into the next", "R\nR(a int)\n1\nS(b int)\n2\n", "R",
       "(a int)\n1\nS(b int)\n2\n"},
      {"the next block is still found", "R\nR(a int)\n1\nS(b int)\n2\n", "S", "(b int)\n2\n"},
      {"a longer name is not a header", "R\nRS(a int)\n1\n\nR(b int)\n2\n", "R", "(b int)\n2\n"},
      {"a data line is not a header", "R\nQ(a int)\nR,5\n\nR(b int)\n2\n", "R", "(b int)\n2\n"},
      {"the query line is not a header", "R(a int)\nS(a int)\n", "R", "none"},
      {"a header with leading blanks is not found", "R\n R(a int)\n1\n", "R", "none"},
      {"missing", "R\nS(a int)\n1\n", "R", "none"},
      {"only a query line", "R", "R", "none"},
      {"blanks around definitions", "R\nR(a int,bb char(2) ,  c int)  \n1,2,3\n", "R",
       "(a int, bb char(2), c int)\n1,2,3\n"},
      {"empty definitions", "R\nR()\n1\n", "R", "( int)\n1\n"},
      {"comma as last definition", "R\nR(a int,)\n1,2\n", "R", "(a int,  int)\n1,2\n"},
      {"surplus fields are dropped", "R\nR(a int)\n1,2,3\n", "R", "(a int)\n1\n"},
      {"missing fields are empty", "R\nR(a int, b int, c int)\n1\n", "R",
       "(a int, b int, c int)\n1,,\n"},
      {"blanks around fields are dropped", "R\nR(a int, b int)\n1,2 \n 3,4\n5 ,6\n7,8\r\n", "R",
       "(a int, b int)\n1,2\n3,4\n5,6\n7,8\n"},
      {"the first of two blocks wins", "R\nR(a int)\n1\n\nR(b int)\n2\n", "R", "(a int)\n1\n"},
      {"names may hold any byte", std::string_view("x\nR\0\xff(a int)\n1\n", 15),
       std::string_view("R\0\xff", 3), "(a int)\n1\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(loaded(c.text, c.name), c.expected) << c.about;
  }
}

std::string loadError(const std::string& text) {
  try {
    loaded(text, "R");
  } catch (const Error& error) {
    // The message is returned instead of being checked here, so a load that wrongly succeeds shows
    // up in the comparison as "no error".
    return error.what();
  }
  return "no error";
}

TEST(Database, AHeaderMustEndWithTheParenthesisThatClosesIt) {
  for (const std::string header :
       {"R(a int,bb int]", "R(", "R(a int,", "R(a int, b char(5)", "R(a int) x", "R(a int))"}) {
    EXPECT_EQ(loadError("R\n\n" + header + "\n1\n"),
              "the header of relation \"R\" (line 3) must end with the \")\" that closes its "
              "column definitions")
        << header;
  }
}

// The warnings that loading `text` gives, one message a line.
std::string loadWarnings(std::string_view text) {
  TextSource source(text);
  Warnings warnings;
  Database database(source, warnings);
  database.want("R", "R");
  database.readWanted();
  std::string messages;
  for (const Warning& warning : warnings.all()) {
    messages += warning.message + "\n";
  }
  return messages;
}

// Parentheses in data are no mistake by themselves, so "f(x),z" passes silently. The line "S(b
// int, c char(2))" also has one field too many for R, yet gives only the warning about a header.
// Blanks inside "char( 5 )" are accepted without a warning.
TEST(Database, WarnsAboutLinesThatAreAlmostCertainlyMistakes) {
  const struct {
    std::string_view text, expected;
  } cases[] = {
      {"R\nR(a char(3), b char(3))\n1,x\n'(1)',y\nf(x),z\n", ""},
      {"R\nR(a int)\n1\n2,3\n4,5,6\n",
       "relation \"R\", line 4 and 1 more: more fields than the relation's 1 column; the extra "
       "fields are dropped\n"},
      {"R\nR(a int)\n1\nS(b int, c char(2))\n2\n",
       "relation \"R\", line 4 looks like the header of another relation, but is read as a row "
       "of \"R\": a block ends at an empty line\n"},
      {"R\nR(a INT, b varchar(20), c char(0), d, e char( 5 ))\n",
       "relation \"R\", line 2: the column definition \"a INT\" is read as \"a int\"; a column "
       "type is int or char(N)\n"
       "relation \"R\", line 2: the column definition \"b varchar(20)\" is read as \"b int\"; a "
       "column type is int or char(N)\n"
       "relation \"R\", line 2: the column definition \"c char(0)\" is read as \"c int\"; a "
       "column type is int or char(N)\n"
       "relation \"R\", line 2: the column definition \"d\" is read as \"d int\"; a column type "
       "is int or char(N)\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(loadWarnings(c.text), c.expected) << c.text;
  }
}

TEST(Database, AByteOrderMarkIsNoPartOfTheQuery) {
  // These three bytes are the UTF-8 byte order mark. Left in place they would become part of the
  // query, which would then no longer equal "R".
  TextSource source("\xEF\xBB\xBFR\nR(a int)\n");
  Warnings warnings;
  EXPECT_EQ(Database(source, warnings).getQueryLine(), "R");
}

// A source that counts the bytes read from it.
class CountingSource : public TextSource {
 public:
  using TextSource::TextSource;
  std::size_t read(std::uint64_t offset, char* buffer, std::size_t size) override {
    // What is counted is the number of bytes delivered, not the number asked for, so a short read
    // at the end of the text doesn't inflate the total.
    const std::size_t got = TextSource::read(offset, buffer, size);
    bytesRead += got;
    return got;
  }
  std::uint64_t bytesRead = 0;
};

TEST(Database, ReadsTheBlocksOfAllNamesInOnePass) {
  // Fifty relations after a megabyte of another: finding them all reads the
  // database once, whatever their number.
  std::string text = "q\nF(a int)\n" + repeated(std::string(127, '7'), 8 * 1024, "\n") + "\n\n";
  for (int r = 0; r < 50; ++r) {
    text += "R" + std::to_string(r) + "(a int)\n" + std::to_string(r) + "\n\n";
  }
  CountingSource source(text);
  Warnings warnings;
  Database database(source, warnings);
  std::vector<std::string> names;
  // The names are wanted in the reverse of their order in the text, and F, whose block comes
  // first, after them, so the single pass can't rely on the order of the requests.
  for (int r = 49; r >= 0; --r) {
    names.push_back("R" + std::to_string(r));
  }
  names.push_back("F");
  names.push_back("Missing");
  for (const std::string& name : names) {
    database.want(name, name);
  }
  // Constructing the database may already have read from the source, so only what readWanted adds
  // is measured.
  const std::uint64_t before = source.bytesRead;
  database.readWanted();
  // One pass, then each block's own lines once more (F is most of the
  // text), where a pass for each name would read it 51 times.
  EXPECT_LT(source.bytesRead - before, 3 * text.size());
  EXPECT_EQ(written(Relation(database.find("R7"))), "(a int)\n7\n");
  EXPECT_EQ(database.find("Missing"), nullptr);
  // A wanted name without a block is no error in readWanted; it shows as a null block and is
  // reported by firstMissing.
  EXPECT_EQ(database.firstMissing(), "Missing");
}

TEST(Database, FindsHeadersAfterLinesOfAnyLengthAndParentheses) {
  // Each filler is longer than the 256 KiB piece used below. The last one starts with R and ends
  // with "(a int)", but blanks after the name make it no header; were it taken for one, the empty
  // line after it would end the block and the row 5 would be lost.
  for (const std::string& filler : {std::string(1 << 20, '('), std::string(1 << 20, 'R') + "(",
                                    "R" + std::string(300000, ' ') + "(a int)"}) {
    const std::string text = "R\n" + filler + "\n\nR(a int)\n5\n";
    EXPECT_EQ(loaded(text, "R"), "(a int)\n5\n") << filler.substr(0, 10);
  }
}

TEST(Database, KeepsToTheLimits) {
  const std::string fifty = "R(" + repeated("c int", 50, ", ") + ")";
  const std::string fiftyFields = repeated("1", 50, ",");
  // The written block lacks the name R, hence the minus 1, and has a line feed after the header
  // and after the row: 351 - 1 + 1 + 99 + 1 = 451 characters. All fifty columns are called c, so
  // repeated names are accepted.
  EXPECT_EQ(loaded("R\n" + fifty + "\n" + fiftyFields + "\n", "R").size(),
            fifty.size() - 1 + 1 + fiftyFields.size() + 1);
  EXPECT_EQ(
      loadError("R\n" + fifty.substr(0, fifty.size() - 1) + ", d int)\n"),
      "relation \"R\" has more than 50 columns (line 2); raise the limit with --column-limit");
  // The limit applies to the fields a line holds, not to those kept: R has one column and would
  // drop the rest, yet a line of 51 fields is an error and not just a warning.
  EXPECT_EQ(loadError("R\nR(a int)\n2\n" + fiftyFields + ",1\n"),
            "relation \"R\", line 4: more than 50 fields; raise the limit with --column-limit");

  const std::string rows = repeated("1", 10000, "\n");
  EXPECT_EQ(loaded("R\nR(a int)\n" + rows + "\n", "R").size(),
            std::string("(a int)\n").size() + 2 * 10000);
  EXPECT_EQ(
      loadError("R\nR(a int)\n" + rows + "\n1\n"),
      "relation \"R\" has more than 10000 rows (line 10003); raise the limit with --row-limit");
}

std::string result(std::string_view text) {
  TextSource source(text);
  // The result is built on a block of its own, so the appended part stays the same whatever the
  // database text holds.
  const Relation relation(
      std::make_shared<const Block>(Columns{Column("a int")}, Source::Held{"1\n", nullptr}));
  std::string out;
  Warnings warnings;
  Database database(source, warnings);
  const Sink write = [&](std::string_view text) { out.append(text); };
  // The copy must come before the result, since both write to the same sink and the block belongs
  // after the database's lines.
  database.copy(write);
  database.appendResult(relation, write);
  return out;
}

// Every copied line ends in a bare line feed, added if the last line has none, and an empty line
// sets off the result. Only the "\r" directly before a line feed is dropped: "R\r\r\n" becomes
// "R\r\n", and the final "\r" of "x\ry\r" stays, with a line feed added after it.
TEST(WriteResult, CopiesLinesWithLineFeedsAndAppendsTheBlock) {
  const struct {
    std::string_view database, expected;
  } cases[] = {
      {"R\nR(a int)\n1\n", "R\nR(a int)\n1\n\n(a int)\n1\n\n"},
      {"R\nR(a int)\n1", "R\nR(a int)\n1\n\n(a int)\n1\n\n"},
      {"R\r\nR(a int)\r\n1\r\n", "R\nR(a int)\n1\n\n(a int)\n1\n\n"},
      {"R\r\nx\ry\r", "R\nx\ry\r\n\n(a int)\n1\n\n"},
      {"R\r\r\n", "R\r\n\n(a int)\n1\n\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(result(c.database), c.expected);
  }
}

// The database is read a piece at a time: what straddles two pieces must be
// read as if it were whole, wherever the cut falls.
TEST(Database, ReadsAcrossPieces) {
  constexpr std::size_t piece = 256 * 1024;
  // With pieces counted from the start of the text, R's header begins at piece - 3 + shift. Shift
  // 0 cuts it after "R(a", shift 2 after "R", shift 3 falls just before it, and shift 4 parts the
  // "\r" from its "\n". Larger shifts move the cut to the filler's end and into it.
  for (std::size_t shift = 0; shift < 12; ++shift) {
    // A header and a line end that straddle the first cut.
    std::string text = "R\r\n" + std::string(piece - 8 + shift, 'x') + "\r\nR(a int)\r\n1\r\n";
    EXPECT_EQ(loaded(text, "R"), "(a int)\n1\n") << shift;
    std::string expected = text;
    // Erasing the "\r" breaks the pair just found, so searching again from the start moves on to
    // the next one and ends when none is left.
    for (std::size_t pair = expected.find("\r\n"); pair != std::string::npos;
         pair = expected.find("\r\n")) {
      expected.erase(pair, 1);
    }
    EXPECT_EQ(result(text), expected + "\n(a int)\n1\n\n") << shift;
  }
  // A name longer than a piece can't be matched within one, and the row below, three pieces long,
  // must come back unshortened.
  const std::string longName(piece + 10, 'N');
  EXPECT_EQ(loaded("q\n" + longName + "(a int)\n5\n", longName), "(a int)\n5\n");
  const std::string longLine(3 * piece, 'y');
  EXPECT_EQ(loaded("q\nR(a int)\n" + longLine + "\n", "R"), "(a int)\n" + longLine + "\n");
}

}  // namespace
}  // namespace raeval
