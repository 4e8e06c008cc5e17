/*
 * Parses condition text into a tree and supplies the row scan that connectives inherit. condCreate
 * and the connectives' constructors call each other until only comparisons remain, which become
 * the leaves.
 */
#include "conditions/Condition.h"

#include <array>

#include "driver/Keywords.h"
#include "store/messages/Error.h"
#include "store/table/Text.h"

namespace raeval {

std::vector<std::uint32_t> Condition::rowsWhere(const Relation& relation) const {
  return relation.positionsWhere(
      [&](std::size_t position) { return getValue(Row(relation, position)); });
}

void condConstructor(std::string_view arguments, ParseContext& context, std::string_view keyword,
                     std::unique_ptr<Condition>& cond1, std::unique_ptr<Condition>& cond2) {
  // The parts are parsed in written order, so messages about the first condition come before those
  // about the second.
  const auto [first, second] =
      context.splitInTwo(arguments, keyword, "takes exactly two conditions separated by a comma");
  cond1 = condCreate(first, context);
  cond2 = condCreate(second, context);
}

NOT::NOT(std::string_view arguments, ParseContext& context) {
  // Only a top-level comma counts, so NOT(AND(a, b)) passes, while NOT(a, b) has one and reports 2
  // conditions found.
  if (const std::size_t comma = context.topLevelComma(arguments); comma != std::string_view::npos) {
    throw Error("NOT takes exactly one condition (found " +
                    std::to_string(context.topLevelCommas(arguments) + 1) + ")",
                arguments.substr(comma));
  }
  cond = condCreate(arguments, context);
}

namespace {

constexpr std::array<Keyword<Condition>, 3> keywords{{
    {"AND", make<Condition, AND>},
    {"OR", make<Condition, OR>},
    {"NOT", make<Condition, NOT>},
}};

}  // namespace

std::vector<std::string_view> connectiveKeywords() {
  return wordsOf(keywords);
}

bool isConnectiveKeyword(std::string_view word) {
  return findKeyword(keywords, word) != nullptr;
}

std::unique_ptr<Condition> condCreate(std::string_view text, ParseContext& context) {
  text = trim(text);
  if (const auto match = findCall(keywords, text, context)) {
    // A local, so that it lasts while the factory parses the sub-conditions, which come back
    // through condCreate.
    ParseContext::Nesting nesting = context.nestConditions();
    nesting.enter(text);
    return match->first->factory(match->second, context);
  }
  // Never null, even for unknown text: the missing comparison is held inside CondIdentity, so
  // connectives call their children unchecked.
  return std::make_unique<CondIdentity>(text, context);
}

}  // namespace raeval
