#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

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

// The entry of the table whose keyword is exactly `word`; none when no
// keyword is. The entries are keywords, or the operators of create.
template <class Table>
const typename Table::value_type* findKeyword(const Table& keywords, std::string_view word) {
  for (const auto& keyword : keywords) {
    if (keyword.word == word) {
      return &keyword;
    }
  }
  return nullptr;
}

// The words of a keyword table, in its order.
template <class Table>
std::vector<std::string_view> wordsOf(const Table& keywords) {
  std::vector<std::string_view> words;
  for (const auto& keyword : keywords) {
    words.push_back(keyword.word);
  }
  return words;
}

// When `text` is a call of a keyword of the table (the keyword, optional
// blanks, "(" and the arguments up to its matching ")"), the keyword and the
// argument text; an Error when text follows that ")"; none when the text is
// no call of a keyword. So "products" is no call, and "LTE(" is never LT.
// Out of line: taking the call apart needs stack room that would otherwise
// stay in the frame of every level of a nested condition (or second
// operand) while it parses the levels below.
// The keyword found is noted in the context, as one the query uses.
template <class Table>
[[gnu::noinline]] std::optional<std::pair<const typename Table::value_type*, std::string_view>>
findCall(const Table& keywords, std::string_view text, ParseContext& context) {
  const std::optional<ParseContext::Call> call = context.call(text);
  if (!call) {
    return std::nullopt;
  }
  const auto* keyword = findKeyword(keywords, call->head);
  if (keyword == nullptr) {
    return std::nullopt;
  }
  ParseContext::expectNothingAfter(*call);
  context.noteKeyword(keyword->word);
  return std::pair(keyword, call->arguments);
}

}  // namespace raeval
