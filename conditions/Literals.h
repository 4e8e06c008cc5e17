#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace raeval {

// What a user most likely meant by a literal that the data do not hold as
// written: the readings behind the warnings about literals, made only on
// the warning path.

// The plain whole number that `literal` is most likely meant to be: with
// quotes of any kind around it removed, a leading "+", or a minus sign
// (U+2212) or en dash for the "-", leading zeros, a fraction of zeros, and,
// with `readLetters`, a letter O or l among its digits read as 0 or 1.
// None when it is no whole number so read: "35.5", "rating + 40", "abc".
std::optional<std::string> wholeNumberMeant(std::string_view literal, bool readLetters);

// Whether `literal`, quotes aside, is a number with a fraction, as 35.5.
bool hasFraction(std::string_view literal);

// Tells the texts of the same loose form as a literal, making the form of
// a text only when it may be a number like the literal: a select that held
// for no row looks at every row.
class LooseMatch {
 public:
  explicit LooseMatch(std::string_view literal);
  bool matches(std::string_view text) const;

 private:
  std::string form;
  bool number;
};

// How `written` differs from `held`, two texts of one loose form: "quotes",
// "letter case", "the way the number is written", joined by " and ".
std::string differenceBetween(std::string_view written, std::string_view held);

}  // namespace raeval
