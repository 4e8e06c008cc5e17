#include "driver/Create.h"

#include <array>

#include "driver/Identity.h"
#include "store/Error.h"
#include "store/Text.h"

namespace raeval {

namespace {

using Factory = std::unique_ptr<Expression> (*)(std::string_view arguments, ParseContext& context);

template <class Node>
std::unique_ptr<Expression> make(std::string_view arguments, ParseContext& context) {
  return std::make_unique<Node>(arguments, context);
}

struct Keyword {
  std::string_view word;
  Factory factory;
};

// One row per operator. A keyword is an exact, case-sensitive prefix of the
// trimmed text; none is a prefix of another, so the order does not matter.
constexpr std::array<Keyword, 0> keywords{};

}  // namespace

std::unique_ptr<Expression> create(std::string_view text, ParseContext& context) {
  text = trim(text);
  for (const Keyword& keyword : keywords) {
    if (!text.starts_with(keyword.word)) {
      continue;
    }
    // The character after the keyword is taken to be "(" and the last one
    // ")"; neither is looked at.
    const std::size_t length = keyword.word.size();
    if (text.size() < length + 2) {
      throw Error(std::string(keyword.word) + " needs its operands in parentheses", text);
    }
    const ParseContext::Level level = context.enterExpression(text);
    return keyword.factory(text.substr(length + 1, text.size() - length - 2), context);
  }
  return std::make_unique<Identity>(text, context);
}

}  // namespace raeval
