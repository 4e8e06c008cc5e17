/*
 * Table-driven checks of the text helpers that trim, parse, order and quote field bytes. Each case
 * stands alone and shares no state, and a failing table row prints its input in quotes so that
 * blanks at the ends show.
 */
#include "store/table/Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace raeval {
namespace {

TEST(Trim, RemovesSpacesOnlyAtBothEnds) {
  const struct {
    std::string_view text, trimmed;
  } cases[] = {
      {"", ""},           {"   ", ""},      {" a ", "a"},   {"a b", "a b"},
      {"\ta\t", "\ta\t"}, {" \ta ", "\ta"}, {"a\r", "a\r"}, {"  x  y  ", "x  y"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim(c.text), c.trimmed) << '"' << c.text << '"';
    // The string overload trims in place, so it gets its own copy and must agree with the view
    // overload.
    std::string owned(c.text);
    trim(owned);
    EXPECT_EQ(owned, c.trimmed) << '"' << c.text << '"';
  }
}

TEST(ToInteger, ReadsLikeAtoiAndSaturates) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  // A blank may precede the sign but not follow it: " \t\n12" gives 12, "- 5" gives 0.
  const struct {
    std::string_view text;
    std::int64_t value;
  } cases[] = {
      {"42", 42},
      {"007", 7},
      {"  \t\n12", 12},
      {"-5", -5},
      {"+5", 5},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"- 5", 0},
      {"'9'", 0},
      {"9223372036854775807", max},
      {"9223372036854775808", max},
      {"99999999999999999999999", max},
      {"-9223372036854775808", min},
      {"-9223372036854775809", min},
      {"4294967296", 4294967296},
      // Digits alone are read on a shorter way up to 18 of them.
      {"999999999999999999", 999999999999999999},
      {"1234567890123456789", 1234567890123456789},
      {"12 ", 12},
      {"0", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toInteger(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(CompareBytes, OrdersUnsignedWithPrefixFirst) {
  EXPECT_LT(compareBytes("10", "9"), 0);
  EXPECT_LT(compareBytes("B", "b"), 0);
  EXPECT_LT(compareBytes("ab", "abc"), 0);
  EXPECT_EQ(compareBytes("abc", "abc"), 0);
  // Byte 0xc3 is 195, above 'z' at 122; compared as signed char it would be negative and sort
  // first.
  EXPECT_GT(compareBytes("\xc3\xa9", "z"), 0);
  // The explicit length keeps the zero byte, where a plain literal would end at "a" and compare
  // equal.
  EXPECT_GT(compareBytes(std::string_view("a\0b", 3), "a"), 0);
}

TEST(Quote, EscapesControlBytes) {
  EXPECT_EQ(quote("R"), "\"R\"");
  EXPECT_EQ(quote(std::string_view("a\0\x1b[2J", 6)), "\"a\\x00\\x1b[2J\"");
  // Bytes above 0x7f pass through unescaped, keeping UTF-8 readable.
  EXPECT_EQ(quote("caf\xc3\xa9"), "\"caf\xc3\xa9\"");
}

}  // namespace
}  // namespace raeval
