#include "driver/Create.h"

#include <array>

#include "driver/Identity.h"
#include "driver/Keywords.h"
#include "operators/Product.h"
#include "operators/Project.h"
#include "operators/Rename.h"
#include "operators/Select.h"
#include "operators/UnionMinus.h"
#include "store/Text.h"

namespace raeval {

namespace {

// One row per operator. None of the keywords is a prefix of another, so the
// order does not matter.
constexpr std::array<Keyword<Expression>, 6> keywords{{
    {"union", make<Expression, Union>},
    {"minus", make<Expression, Minus>},
    {"product", make<Expression, Product>},
    {"project", make<Expression, Project>},
    {"rename", make<Expression, Rename>},
    {"select", make<Expression, Select>},
}};

}  // namespace

std::unique_ptr<Expression> create(std::string_view text, ParseContext& context) {
  text = trim(text);
  if (const auto match = findKeyword<Expression>(keywords, text)) {
    const ParseContext::Level level = context.enterExpression(text);
    return match->first->factory(match->second, context);
  }
  return std::make_unique<Identity>(text, context);
}

}  // namespace raeval
