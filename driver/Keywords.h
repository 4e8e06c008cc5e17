#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>

#include "driver/ParseContext.h"

namespace raeval {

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
