#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "driver/ParseContext.h"
#include "store/Error.h"

namespace raeval {

// When `text` (trimmed) begins with `keyword`, the argument text: what lies
// between the character after the keyword, taken to be "(", and the last
// character, taken to be ")"; neither is looked at. Keywords are exact,
// case-sensitive prefixes. An Error when the text is too short to hold both
// parentheses.
inline std::optional<std::string_view> cutArguments(std::string_view keyword,
                                                    std::string_view text) {
  if (!text.starts_with(keyword)) {
    return std::nullopt;
  }
  if (text.size() < keyword.size() + 2) {
    throw Error(std::string(keyword) +
                    " needs its arguments in parentheses: " + std::string(keyword) + "(...)",
                text);
  }
  return text.substr(keyword.size() + 1, text.size() - keyword.size() - 2);
}

// A keyword of the query language and how to make the node it begins, from
// the argument text inside the keyword's parentheses.
template <class Base>
struct Keyword {
  using Factory = std::unique_ptr<Base> (*)(std::string_view arguments, ParseContext& context);

  std::string_view word;
  Factory factory;
};

template <class Base, class Node>
std::unique_ptr<Base> make(std::string_view arguments, ParseContext& context) {
  if constexpr (std::is_constructible_v<Node, std::string_view, ParseContext&>) {
    return std::make_unique<Node>(arguments, context);
  } else {
    return std::make_unique<Node>(arguments);
  }
}

// The first keyword of the table that the (trimmed) text begins with, and
// its argument text; none when the text begins with no keyword.
template <class Base, class Table>
std::optional<std::pair<const Keyword<Base>*, std::string_view>> findKeyword(
    const Table& keywords, std::string_view text) {
  for (const Keyword<Base>& keyword : keywords) {
    if (const std::optional<std::string_view> arguments = cutArguments(keyword.word, text)) {
      return std::pair(&keyword, *arguments);
    }
  }
  return std::nullopt;
}

}  // namespace raeval
