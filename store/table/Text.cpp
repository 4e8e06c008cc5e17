#include "store/table/Text.h"

#include <algorithm>
#include <limits>

namespace raeval {

void trim(std::string& text) {
  const std::string_view trimmed = trim(std::string_view(text));
  text = std::string(trimmed);
}

namespace {

// The white space atoi skips: blank, \t, \n, \v, \f and \r.
bool isWhiteSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

// The digits from `i` on, saturating at the limit of the sign: accumulated
// towards the sign's own limit, so that the most negative value is reachable
// and nothing overflows on the way.
std::int64_t saturatingDigits(std::string_view text, std::size_t i, bool negative) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    const int digit = text[i] - '0';
    if (negative) {
      if (value < (min + digit) / 10) {
        return min;
      }
      value = value * 10 - digit;
    } else {
      if (value > (max - digit) / 10) {
        return max;
      }
      value = value * 10 + digit;
    }
  }
  return value;
}

}  // namespace

std::int64_t readInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isWhiteSpace(text[i])) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // SAFE_DIGITS digits cannot overflow, so most numbers need no checks.
  const std::size_t first = i;
  const std::size_t stop = first + std::min<std::size_t>(text.size() - first, SAFE_DIGITS);
  std::int64_t value = 0;
  for (; i < stop && isDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
  }
  if (i == stop && stop < text.size() && isDigit(text[stop])) {
    return saturatingDigits(text, first, negative);
  }
  return negative ? -value : value;
}

int compareBytes(std::string_view left, std::string_view right) {
  // char_traits<char> compares as unsigned char, whatever the sign of char.
  const int order = left.compare(right);
  return (order > 0) - (order < 0);
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

std::string quote(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 0xf];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace raeval
