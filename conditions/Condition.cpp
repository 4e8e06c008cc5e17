#include "conditions/Condition.h"

#include <array>

#include "store/Text.h"

namespace raeval {

void condConstructor(std::string_view arguments, ParseContext& context, std::string_view keyword,
                     std::unique_ptr<Condition>& cond1, std::unique_ptr<Condition>& cond2) {
  const auto [first, second] = context.splitInTwo(
      arguments, std::string(keyword) + " takes exactly two conditions separated by a comma");
  cond1 = condCreate(first, context);
  cond2 = condCreate(second, context);
}

NOT::NOT(std::string_view arguments, ParseContext& context) : cond(condCreate(arguments, context)) {
}

namespace {

using Factory = std::unique_ptr<Condition> (*)(std::string_view arguments, ParseContext& context);

template <class Node>
std::unique_ptr<Condition> make(std::string_view arguments, ParseContext& context) {
  return std::make_unique<Node>(arguments, context);
}

struct Keyword {
  std::string_view word;
  Factory factory;
};

constexpr std::array keywords{
    Keyword{"AND", make<AND>},
    Keyword{"OR", make<OR>},
    Keyword{"NOT", make<NOT>},
};

}  // namespace

std::unique_ptr<Condition> condCreate(std::string_view text, ParseContext& context) {
  text = trim(text);
  for (const Keyword& keyword : keywords) {
    if (const std::optional<std::string_view> arguments = cutArguments(keyword.word, text)) {
      const ParseContext::Level level = context.enterCondition(text);
      return keyword.factory(*arguments, context);
    }
  }
  return std::make_unique<CondIdentity>(text, context);
}

}  // namespace raeval
