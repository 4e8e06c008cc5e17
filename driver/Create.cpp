#include "driver/Create.h"

#include <array>

#include "driver/Identity.h"
#include "operators/Product.h"
#include "operators/Project.h"
#include "operators/Rename.h"
#include "operators/Select.h"
#include "operators/UnionMinus.h"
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
constexpr std::array keywords{
    Keyword{"union", make<Union>},     Keyword{"minus", make<Minus>},
    Keyword{"product", make<Product>}, Keyword{"project", make<Project>},
    Keyword{"rename", make<Rename>},   Keyword{"select", make<Select>},
};

}  // namespace

std::unique_ptr<Expression> create(std::string_view text, ParseContext& context) {
  text = trim(text);
  for (const Keyword& keyword : keywords) {
    if (const std::optional<std::string_view> arguments = cutArguments(keyword.word, text)) {
      const ParseContext::Level level = context.enterExpression(text);
      return keyword.factory(*arguments, context);
    }
  }
  return std::make_unique<Identity>(text, context);
}

}  // namespace raeval
