#include "store/files/DataLines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "store/table/Text.h"

namespace raeval {
namespace {

// What countsOf must say of a line, found the plain way: split at every
// comma, each field of an int column trimmed and tested.
LineCounts expectedCounts(std::string_view line, std::uint64_t intColumns) {
  LineCounts counts;
  counts.parenthesis = line.find('(') != std::string_view::npos;
  counts.tab = line.find('\t') != std::string_view::npos;
  std::size_t start = 0;
  for (std::size_t column = 0;; ++column) {
    const std::size_t end = std::min(line.find(',', start), line.size());
    const std::string_view field = trim(line.substr(start, end - start));
    if (column < 64 && ((intColumns >> column) & 1) != 0 && !counts.unplainInt &&
        !isPlainWholeNumber(field) && !line.empty()) {
      counts.unplainInt = field;
    }
    if (end == line.size()) {
      counts.fields = column + 1;
      return counts;
    }
    start = end + 1;
  }
}

// The lines mix what the masks tell apart (digits, "0", "-", commas, "(",
// tabs, blanks, letters, bytes past ASCII) at every length up to a few pieces of 64 bytes,
// so that fields, signs and leading zeros fall across every boundary.
TEST(DataLines, CountsAndIntFieldsAgreeWithSplittingAtCommas) {
  std::mt19937 random(2026);
  // Bytes past 0x7f too: the vector and word ways tell digits apart
  // differently there.
  constexpr std::string_view ALPHABET = "0000111999,,,,---  a(\t+.\xB0\xB9\xAD\xFF";
  for (int round = 0; round < 20000; ++round) {
    std::string line;
    const std::size_t length = random() % 200;
    for (std::size_t i = 0; i < length; ++i) {
      line += ALPHABET[random() % ALPHABET.size()];
    }
    const std::uint64_t intColumns = (std::uint64_t{random()} << 32) | random();
    const LineCounts expected = expectedCounts(line, intColumns);
    for (const LineCounts& counts : {countsOf(line, intColumns), countsByWords(line, intColumns)}) {
      ASSERT_EQ(counts.fields, expected.fields) << line;
      ASSERT_EQ(counts.parenthesis, expected.parenthesis) << line;
      ASSERT_EQ(counts.tab, expected.tab) << line;
      ASSERT_EQ(counts.unplainInt, expected.unplainInt) << line << " " << intColumns;
    }
  }
}

TEST(DataLines, APlainWholeNumberIsWrittenOneWay) {
  for (const std::string_view plain : {"0", "7", "-7", "10", "9223372036854775807"}) {
    EXPECT_TRUE(isPlainWholeNumber(plain)) << plain;
  }
  for (const std::string_view other : {"", "-", "-0", "07", "+7", " 7", "35.0", "4O", "'7'",
                                       "\xE2\x88\x92"
                                       "5",
                                       "n/a"}) {
    EXPECT_FALSE(isPlainWholeNumber(other)) << other;
  }
}

}  // namespace
}  // namespace raeval
