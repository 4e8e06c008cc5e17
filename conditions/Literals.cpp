#include "conditions/Literals.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "store/table/Text.h"

namespace raeval {

namespace {

// Quotes as users type them, or as their editors replace them.
constexpr std::array<std::string_view, 8> quotes{"'",      "\"",     "`",      "\u00b4",
                                                 "\u2018", "\u2019", "\u201c", "\u201d"};

// Whether `c` may begin a quote: one of the ASCII ones, or the first byte
// of the UTF-8 of the others.
bool beginsQuote(char c) {
  return c == '\'' || c == '"' || c == '`' || c == '\xC2' || c == '\xE2';
}

// `text` without the quotes around it, however many and of whatever kind.
std::string_view unquoted(std::string_view text) {
  if (text.empty() || (!beginsQuote(text.front()) && !beginsQuote(text.back()))) {
    return trim(text);
  }
  for (bool removed = true; removed;) {
    removed = false;
    for (const std::string_view quote : quotes) {
      if (text.starts_with(quote)) {
        text.remove_prefix(quote.size());
        removed = true;
      }
      if (text.ends_with(quote)) {
        text.remove_suffix(quote.size());
        removed = true;
      }
    }
  }
  return trim(text);
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lower;
}

// The sign of a number as typed: "-", a minus sign or an en dash, or "+";
// removed from `text`, with whether it was a minus.
bool takeSign(std::string_view& text) {
  for (const std::string_view minus :
       {std::string_view("-"), std::string_view("\u2212"), std::string_view("\u2013")}) {
    if (text.starts_with(minus)) {
      text.remove_prefix(minus.size());
      return true;
    }
  }
  if (text.starts_with('+')) {
    text.remove_prefix(1);
  }
  return false;
}

}  // namespace

std::optional<std::string> wholeNumberMeant(std::string_view literal, bool readLetters) {
  std::string_view text = unquoted(literal);
  const bool negative = takeSign(text);
  std::string digits(text.substr(0, text.find('.')));
  const std::string_view fraction =
      text.find('.') == std::string_view::npos ? "" : text.substr(text.find('.') + 1);
  if (readLetters && std::any_of(digits.begin(), digits.end(), isDigit)) {
    for (char& c : digits) {
      c = c == 'O' || c == 'o' ? '0' : c == 'l' || c == 'I' ? '1' : c;
    }
  }
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit) ||
      !std::all_of(fraction.begin(), fraction.end(), [](char c) { return c == '0'; })) {
    return std::nullopt;
  }
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  return (negative && digits != "0" ? "-" : "") + digits;
}

bool hasFraction(std::string_view literal) {
  std::string_view text = unquoted(literal);
  takeSign(text);
  const std::size_t point = text.find('.');
  if (point == 0 || point == std::string_view::npos || point + 1 == text.size()) {
    return false;
  }
  const auto allDigits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), isDigit);
  };
  return allDigits(text.substr(0, point)) && allDigits(text.substr(point + 1)) &&
         !wholeNumberMeant(literal, false);
}

namespace {

// The form that two texts share when they differ only in quotes around
// them, in the case of their letters, or in how a whole number is written.
std::string looseForm(std::string_view text) {
  if (const std::optional<std::string> number = wholeNumberMeant(text, false)) {
    return *number;
  }
  return lowerCase(unquoted(text));
}

}  // namespace

LooseMatch::LooseMatch(std::string_view literal)
    : form(looseForm(literal)), number(wholeNumberMeant(literal, false).has_value()) {
}

bool LooseMatch::matches(std::string_view text) const {
  const std::string_view bare = unquoted(text);
  if (number) {
    // Only a text that begins as a number can be one.
    return !bare.empty() &&
           (isDigit(bare[0]) || bare[0] == '+' || bare[0] == '-' || bare[0] == '\xE2') &&
           looseForm(text) == form;
  }
  return bare.size() == form.size() && equalIgnoringCase(bare, form);
}

std::string differenceBetween(std::string_view written, std::string_view held) {
  const std::string_view bareWritten = unquoted(written);
  const std::string_view bareHeld = unquoted(held);
  // The quotes around a text: what comes before and after it unquoted.
  const auto quotesOf = [](std::string_view text, std::string_view bare) {
    const auto before = static_cast<std::size_t>(bare.data() - text.data());
    return std::pair(text.substr(0, before), text.substr(before + bare.size()));
  };
  std::vector<std::string_view> ways;
  if (quotesOf(written, bareWritten) != quotesOf(held, bareHeld)) {
    ways.emplace_back("quotes");
  }
  if (bareWritten != bareHeld) {
    ways.emplace_back(wholeNumberMeant(bareWritten, false) ? "the way the number is written"
                                                           : "letter case");
  }
  std::string joined;
  for (const std::string_view way : ways) {
    joined.append(joined.empty() ? "" : " and ").append(way);
  }
  return joined;
}

}  // namespace raeval
