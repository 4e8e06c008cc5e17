#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace raeval {

// Blanks are the space character alone: tabs, carriage returns and line feeds
// are data, so a field may begin or end with a tab.
// Inline: relations trim every field they cut out of a line.
void trim(std::string& text);
inline std::string_view trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return text;
}

// A line without its line end: a line feed, with a carriage return just
// before it. A carriage return belongs to the line end only when a line
// feed follows, so a last line without one keeps it. Inline: a relation
// reaches a line through it for every comparison of a sort.
inline std::string_view withoutLineEnd(std::string_view line) {
  if (line.ends_with('\n')) {
    line.remove_suffix(line.size() > 1 && line[line.size() - 2] == '\r' ? 2 : 1);
  }
  return line;
}

// Whether `inner` is a view into `outer`: messages point at their place in
// the query line only with a view into it, and anything else is shown
// without a place rather than read outside the line. Compared through
// std::less_equal, which orders any two pointers.
// Whether `text` holds the byte `c`: memchr, called where it is needed.
// string_view's find, used from many places, is made a function of its own
// that the hot loops (the writer's, for every row) would then call.
[[gnu::always_inline]] inline bool holdsByte(std::string_view text, char c) {
  return !text.empty() && std::memchr(text.data(), c, text.size()) != nullptr;
}

inline bool isPartOf(std::string_view inner, std::string_view outer) {
  const std::less_equal<const char*> before;
  return before(outer.data(), inner.data()) &&
         before(inner.data() + inner.size(), outer.data() + outer.size());
}

// How many decimal digits a 64-bit integer always holds without overflow.
inline constexpr std::size_t SAFE_DIGITS = 18;

// The general reading behind toInteger, for any text: call toInteger.
std::int64_t readInteger(std::string_view text);

// Reads a number the way atoi does (leading white space, an optional sign,
// the digits up to the first other character, 0 without digits), but in 64
// bits and saturating at their limits, so no text can overflow it. Inline
// for the usual field, digits alone and few enough that they cannot
// overflow: a select reads a number from every row it tests.
[[gnu::always_inline]] inline std::int64_t toInteger(std::string_view text) {
  if (text.empty() || text.size() > SAFE_DIGITS) {
    return readInteger(text);
  }
  std::int64_t value = 0;
  for (const char c : text) {
    const auto digit = static_cast<unsigned char>(c - '0');
    if (digit > 9) {
      return readInteger(text);
    }
    value = value * 10 + digit;
  }
  return value;
}

// Whether `text` is a whole number written the one way whose text equality
// agrees with numeric equality: an optional "-", then digits without a
// leading zero ("0" itself; not "-0"). "07", "+7", "35.0" and " 7" are not:
// they read as numbers, but never equal the plain form as texts.
constexpr bool isPlainWholeNumber(std::string_view text) {
  if (text.starts_with('-')) {
    text.remove_prefix(1);
    if (text == "0") {
      return false;
    }
  }
  if (text.empty() || (text[0] == '0' && text.size() > 1)) {
    return false;
  }
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

// Three-way comparison of two texts as unsigned bytes, a proper prefix first.
int compareBytes(std::string_view left, std::string_view right);

// Whether two texts are equal when ASCII letters are taken in either case.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// A name or path as shown in a message: in double quotes, with control bytes
// written as \xNN so that a message can never drive the user's terminal.
std::string quote(std::string_view text);

}  // namespace raeval
