// The result alone, in each format, read back by that format's own rules:
// what a spreadsheet, a JSON parser, a Markdown or LaTeX renderer would
// see must be the relation's columns and fields, whatever they hold.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "Process.h"
#include "TextReaders.h"
#include "driver/Run.h"

namespace raeval {
namespace {

using namespace raeval::testing;

// Fields that quote, blank, tab, backslash and the characters special to
// CSV, Markdown and LaTeX; an int column holding 007, n/a and -5, a char
// column holding digits.
const std::string DATABASE =
    "R\n"
    "R(n int, t char(20), d char(8))\n"
    "1,say \"hi\",0042\n"
    "007,a b,\n"
    "n/a,tab\there,back\\slash\n"
    "-5,&%_$#|{}~^,12\n";

// The column names come first, so row i of the relation is EXPECTED[i + 1] and the table has five
// entries for four rows. The backslashes are C++ escapes: the third row holds a real tab and a
// single backslash.
const Table EXPECTED = {{"n", "t", "d"},
                        {"1", "say \"hi\"", "0042"},
                        {"007", "a b", ""},
                        {"n/a", "tab\there", "back\\slash"},
                        {"-5", "&%_$#|{}~^", "12"}};

// A failed run is recorded, and whatever result it has is still returned, because ASSERT_EQ cannot
// be used in a function that returns a value.
std::string resultIn(Format format) {
  Options options;
  options.format = format;
  const RunResult run = raeval::run(DATABASE, options);
  EXPECT_EQ(run.status, 0) << run.diagnostics;
  return run.result;
}

Table readTsv(const std::string& text) {
  Table rows;
  for (const std::string& line : linesOf(text)) {
    // A row starts with one empty field, so an empty last field, as after 007, comes out as an
    // empty string instead of being missing.
    rows.emplace_back(1);
    for (std::size_t at = 0; at < line.size(); ++at) {
      if (line[at] == '\t') {
        rows.back().emplace_back();
      } else if (line[at] == '\\' && at + 1 < line.size()) {
        // The character after a backslash is consumed together with it. An escaped backslash is
        // thus read as one backslash, and its second half cannot start another escape.
        const char escaped = line[++at];
        rows.back().back() += escaped == 't'   ? '\t'
                              : escaped == 'n' ? '\n'
                              : escaped == 'r' ? '\r'
                                               : escaped;
      } else {
        rows.back().back() += line[at];
      }
    }
  }
  return rows;
}

std::vector<std::string> markdownCells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  // Reading starts after the opening bar. A cell is stored when its closing bar is met, so the bar
  // that ends the line completes the last cell.
  for (std::size_t at = 1; at < line.size(); ++at) {
    // This comes before the test for a bar, so that an escaped bar is text and does not end the
    // cell.
    if (line[at] == '\\' && at + 1 < line.size()) {
      cell += line[++at];
    } else if (line[at] == '|') {
      // The cell must hold at least its two padding blanks. An empty field is exactly those two,
      // and substr(1, 0) gives the empty string.
      cells.push_back(cell.substr(1, cell.size() - 2));  // the blank each side
      cell.clear();
    } else {
      cell += line[at];
    }
  }
  return cells;
}

std::string latexText(const std::string& cell) {
  std::string text;
  for (std::size_t at = 0; at < cell.size(); ++at) {
    if (cell[at] != '\\') {
      text += cell[at];
      continue;
    }
    // These characters are written as named commands, not as a backslash before the character
    // itself, so they are looked up first.
    for (const auto& [command, meaning] : {std::pair<std::string, char>{"textbackslash{}", '\\'},
                                           {"textasciitilde{}", '~'},
                                           {"textasciicircum{}", '^'}}) {
      if (cell.compare(at + 1, command.size(), command) == 0) {
        text += meaning;
        // This leaves at on the closing brace of the command, and the loop's own step then moves
        // past it.
        at += command.size();
        break;
      }
    }
    // At the end of the cell, cell[at + 1] is the terminating null, which std::string allows to be
    // read and which is not among these characters. After a tilde command followed by a circumflex
    // command, the next character is a backslash, so nothing is taken here and the loop handles
    // it.
    if (std::string("&%$#_{}").find(cell[at + 1]) != std::string::npos) {
      text += cell[++at];
    }
  }
  return text;
}

TEST(Formats, CsvAndTsvReadBackAsTheFields) {
  EXPECT_EQ(readCsv(resultIn(Format::Csv)), EXPECTED);
  EXPECT_EQ(readTsv(resultIn(Format::Tsv)), EXPECTED);
}

TEST(Formats, JsonHoldsTheColumnsAndTheFieldsIntsAsNumbersWhereTheyArePlain) {
  const Json json = JsonReader(resultIn(Format::Json)).read();
  // An object is kept as a list of pairs, so the order of its members is checked too. std::get
  // throws when a value has another type, which fails the test.
  const auto& members = std::get<std::vector<std::pair<std::string, Json>>>(json.value);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].first, "columns");
  EXPECT_EQ(members[1].first, "rows");
  std::vector<std::string> columns;
  for (const Json& column : std::get<std::vector<Json>>(members[0].second.value)) {
    const auto& fields = std::get<std::vector<std::pair<std::string, Json>>>(column.value);
    columns.push_back(std::get<std::string>(fields.at(0).second.value) + " " +
                      std::get<std::string>(fields.at(1).second.value));
  }
  EXPECT_EQ(columns, (std::vector<std::string>{"n int", "t char(20)", "d char(8)"}));
  const auto& rows = std::get<std::vector<Json>>(members[1].second.value);
  ASSERT_EQ(rows.size(), EXPECTED.size() - 1);
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const auto& fields = std::get<std::vector<Json>>(rows[row].value);
    ASSERT_EQ(fields.size(), 3u);
    const std::string& n = EXPECTED[row + 1][0];
    // JSON allows no leading zeros, so 007 cannot be written as a number without losing its text,
    // and n/a is no number at all.
    if (n == "1" || n == "-5") {
      EXPECT_EQ(std::get<double>(fields[0].value), std::stod(n));
    } else {
      EXPECT_EQ(std::get<std::string>(fields[0].value), n);  // 007 and n/a stay texts
    }
    EXPECT_EQ(std::get<std::string>(fields[1].value), EXPECTED[row + 1][1]);
    EXPECT_EQ(std::get<std::string>(fields[2].value), EXPECTED[row + 1][2]);  // "0042", a text
  }
}

TEST(Formats, MarkdownAndLatexTablesHoldTheFieldsEscaped) {
  const std::vector<std::string> markdown = linesOf(resultIn(Format::Markdown));
  // Five table lines and the rule under the header make six.
  ASSERT_EQ(markdown.size(), EXPECTED.size() + 1);
  // The colon aligns the int column to the right; the char columns have none, even d, whose fields
  // include digits.
  EXPECT_EQ(markdown[1], "|---:|---|---|");
  Table read{markdownCells(markdown[0])};
  for (std::size_t line = 2; line < markdown.size(); ++line) {
    read.push_back(markdownCells(markdown[line]));
  }
  EXPECT_EQ(read, EXPECTED);

  const std::vector<std::string> latex = linesOf(resultIn(Format::Latex));
  // Five lines hold the header and the rows; the other five, among them the opening and closing
  // lines, hold no fields.
  ASSERT_EQ(latex.size(), EXPECTED.size() + 5);
  EXPECT_EQ(latex.front(), "\\begin{tabular}{rll}");
  EXPECT_EQ(latex.back(), "\\end{tabular}");
  read.clear();
  for (const std::string& line : latex) {
    // A line of fields is known by its ending of a blank and two backslashes, three characters
    // that are cut off below.
    if (!line.ends_with(" \\\\")) {
      continue;
    }
    read.emplace_back();
    const std::string row = line.substr(0, line.size() - 3);
    std::size_t start = 0;
    // An ampersand within a field follows a backslash, so it cannot match the separator with its
    // blanks. In the step, start must move past the separator before the next find, which uses it.
    for (std::size_t amp = row.find(" & "); amp != std::string::npos;
         start = amp + 3, amp = row.find(" & ", start)) {
      read.back().push_back(latexText(row.substr(start, amp - start)));
    }
    // The last field has no separator after it. When it is empty, start equals the length of the
    // row, and substr gives an empty string.
    read.back().push_back(latexText(row.substr(start)));
  }
  EXPECT_EQ(read, EXPECTED);
}

TEST(Formats, TableAlignsTheColumnsAndCountsTheRows) {
  const std::vector<std::string> lines = linesOf(resultIn(Format::Table));
  // The header, the rule, four rows and the count make seven lines.
  ASSERT_EQ(lines.size(), EXPECTED.size() + 2);
  // A column is as wide as its longest entry, ten characters for t, while the last column gets no
  // trailing blanks.
  EXPECT_EQ(lines[0], "n   | t          | d");
  EXPECT_EQ(lines[1], "----+------------+-----------");
  EXPECT_EQ(lines[4], "n/a | tab here   | back\\slash");  // a tab shown as a blank
  EXPECT_EQ(lines.back(), "(4 rows)");
}

// With the result alone on standard output, the unknown-comparison lines go
// to standard error, so that the output parses; into a file, they stay.
TEST(Formats, StandardOutputHoldsOnlyTheResult) {
  const testing::TemporaryFolder folder;
  // Row 1 meets the EQ; row 2 could pass through the unknown comparison alone, and it is missing
  // from both results below.
  std::ofstream(folder / "db") << "select(R, OR(EQ(a, 1), LIKE(a, 2)))\nR(a int)\n1\n2\n";
  const testing::Outcome toOutput = testing::runRaeval(folder, "--format csv db -");
  EXPECT_EQ(toOutput.status, 0);
  EXPECT_EQ(toOutput.out, "a\n1\n");
  EXPECT_EQ(toOutput.err, "SYNTAX ERROR! - unknown comparison: \"LIKE(a, 2)\"\n");
  // Here the result goes to the file out, so the message can stay on standard output without
  // mixing with it.
  const testing::Outcome toFile = testing::runRaeval(folder, "-f json db out");
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(toFile.out, "SYNTAX ERROR! - unknown comparison: \"LIKE(a, 2)\"\n");
  EXPECT_EQ(testing::readAll(folder / "out"),
            "{\"columns\": [{\"name\": \"a\", \"type\": \"int\"}],\n \"rows\": [\n  [1]\n ]}\n");
  const testing::Outcome unknown = testing::runRaeval(folder, "--format xml db out");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("--format takes one of db, table, csv, tsv, json, markdown, latex"),
            std::string::npos);
}

}  // namespace
}  // namespace raeval
