#include "store/table/Block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "TableSupport.h"

namespace raeval {
namespace {

using namespace raeval::testing;
using Fields = std::vector<std::string_view>;

Fields fieldsOf(const Block& block, std::size_t line) {
  Fields fields;
  for (std::size_t k = 0; k < block.getM(); ++k) {
    fields.push_back(block.field(line, k));
  }
  return fields;
}

TEST(Block, SplitsADataLineAtEveryComma) {
  const struct {
    std::string_view line;
    Fields fields;
  } cases[] = {
      {"1, 'x' ,3\n", {"1", "'x'", "3"}},
      {"  1,2,3  \n", {"1", "2", "3"}},
      {"1\n", {"1", "", ""}},
      {"1,\n", {"1", "", ""}},
      {"   \n", {"", "", ""}},
      {"'a,b',c\n", {"'a", "b'", "c"}},
      {"1,2,3,4,5\n", {"1", "2", "3"}},
      {"a b , c\t\n", {"a b", "c\t", ""}},
      {"1,2,3\r\n", {"1", "2", "3"}},
      {"1,2,3\r", {"1", "2", "3\r"}},
      {"1,2,3", {"1", "2", "3"}},
  };
  for (const auto& c : cases) {
    const auto block = blockOf({"a int", "b char(5)", "c int"}, c.line);
    ASSERT_EQ(block->getN(), 1u) << c.line;
    EXPECT_EQ(fieldsOf(*block, 0), c.fields) << c.line;
    // A cursor cuts the same fields, in any order.
    Block::Cursor cursor(*block, 0);
    EXPECT_EQ((Fields{cursor[2], cursor[0], cursor[1]}),
              (Fields{c.fields[2], c.fields[0], c.fields[1]}))
        << c.line;
  }
}

// A cursor finds the commas and blanks of a line of up to 64 bytes by
// masks, 16 bytes at a time, and of a longer one byte by byte: around those
// lengths, and with fields of every size and blank, it cuts what the block's
// field reading does, whichever field it is asked for first.
TEST(Block, CursorsCutLinesOfEveryLengthAsFieldsAre) {
  std::mt19937 random(7);
  const std::string alphabet = "ab ,,, 7";
  for (std::size_t length = 0; length <= 80; ++length) {
    for (int trial = 0; trial < 20; ++trial) {
      std::string line;
      for (std::size_t k = 0; k < length; ++k) {
        line += alphabet[random() % alphabet.size()];
      }
      const std::string text = line + "\n";
      const std::size_t columns = 1 + random() % 40;
      std::vector<std::string> names;
      for (std::size_t c = 0; c < columns; ++c) {
        names.push_back("c" + std::to_string(c) + " int");
      }
      Columns list;
      for (const std::string& name : names) {
        list.emplace_back(name);
      }
      const auto block = std::make_shared<const Block>(list, Source::Held{text, nullptr});
      Block::Cursor cursor(*block, 0);
      const std::size_t first = random() % columns;
      EXPECT_EQ(cursor[first], block->field(0, first)) << '"' << line << "\" " << first;
      for (std::size_t c = 0; c < columns; ++c) {
        EXPECT_EQ(cursor[c], block->field(0, c)) << '"' << line << "\" " << c;
      }
    }
  }
}

// Consecutive fields are given as they stand in the line only when that text
// is exactly those fields joined by commas.
TEST(Block, GivesConsecutiveFieldsAsWrittenOnlyWhenTheyStandSo) {
  using Text = std::optional<std::string_view>;
  const struct {
    std::string_view line;
    std::size_t first;
    std::size_t count;
    Text text;
  } cases[] = {
      {"1,2,3,4,5\n", 0, 3, "1,2,3"},   {"1,2,3,4,5\n", 1, 2, "2,3"},
      {"1,2,3\r\n", 1, 2, "2,3"},       {"1,2,3\r", 1, 2, "2,3\r"},
      {"1,,3\n", 0, 3, "1,,3"},         {"1, 'x' ,3\n", 0, 2, std::nullopt},
      {" 1,2,3\n", 0, 2, std::nullopt}, {"1,2,3 \n", 1, 2, std::nullopt},
      {"a b,c\n", 0, 2, std::nullopt},  {"1\n", 0, 2, std::nullopt},
      {"1,2\n", 2, 1, std::nullopt},    {"1,2\n", 0, 3, std::nullopt},
      {"1,2,3\n", 0, 3, "1,2,3"},       {"1,2, 3\n", 0, 3, std::nullopt},
      {"1,2,3 \n", 0, 2, "1,2"},
  };
  for (const auto& c : cases) {
    const auto block = blockOf({"a int", "b int", "c int"}, c.line);
    EXPECT_EQ(block->fieldsAsWritten(0, c.first, c.count), c.text) << c.line;
  }
}

// Long lines, whose commas are skipped eight bytes at a time: every span of
// fields, against the fields joined by commas.
TEST(Block, GivesConsecutiveFieldsOfLongLinesAsWritten) {
  std::vector<std::string> fields;
  for (int k = 0; k < 40; ++k) {
    fields.push_back(std::string(static_cast<std::size_t>(k * 7 % 11), 'a' + k % 26));
  }
  std::string line = fields[0];
  for (std::size_t k = 1; k < fields.size(); ++k) {
    line += "," + fields[k];
  }
  const std::string lines = line + "\n";
  Columns columns;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    columns.emplace_back("c" + std::to_string(k) + " char(10)");
  }
  const Block block(columns, Source::Held{lines, nullptr});
  for (std::size_t first = 0; first < fields.size(); ++first) {
    std::string joined;
    for (std::size_t count = 1; first + count <= fields.size(); ++count) {
      joined += (count > 1 ? "," : "") + fields[first + count - 1];
      EXPECT_EQ(block.fieldsAsWritten(0, first, count), std::optional<std::string_view>(joined))
          << first << " " << count;
    }
    EXPECT_EQ(block.fieldsAsWritten(0, first, fields.size() - first + 1), std::nullopt);
  }
}

// A field's numbers are kept from its second scan on, each as toInteger
// reads the field.
TEST(Block, KeepsAFieldsNumbersFromItsSecondScan) {
  const auto block = blockOf({"a int", "b int"}, "7,1\n07, -2 \nx,9\n1,99999999999999999999\n+5\n");
  EXPECT_EQ(block->numbersOf(1), nullptr);
  const auto numbers = block->numbersOf(1);
  ASSERT_NE(numbers, nullptr);
  EXPECT_EQ(*numbers,
            (std::vector<std::int64_t>{1, -2, 9, std::numeric_limits<std::int64_t>::max(), 0}));
  for (std::size_t line = 0; line < block->getN(); ++line) {
    EXPECT_EQ((*numbers)[line], toInteger(block->field(line, 1))) << line;
  }
  EXPECT_EQ(block->numbersOf(1), numbers);
  // Each field counts its own scans.
  EXPECT_EQ(block->numbersOf(0), nullptr);
}

TEST(Block, FindsEveryLine) {
  EXPECT_EQ(blockOf({"a int"}, "")->getN(), 0u);
  EXPECT_EQ(blockOf({"a int"}, "1\n2\n\n3")->getN(), 4u);
  const auto block = blockOf({"a int"}, "1\r\n2\n3");
  EXPECT_EQ(fieldsOf(*block, 1), Fields{"2"});
  EXPECT_EQ(fieldsOf(*block, 2), Fields{"3"});
}

}  // namespace
}  // namespace raeval
