#include "driver/Create.h"

#include <array>
#include <string>
#include <vector>

#include "driver/Identity.h"
#include "driver/Keywords.h"
#include "operators/Product.h"
#include "operators/Project.h"
#include "operators/Rename.h"
#include "operators/Select.h"
#include "operators/UnionMinus.h"
#include "store/Database.h"
#include "store/Diagnostics.h"
#include "store/Text.h"

namespace raeval {

namespace {

// One row per operator.
constexpr std::array<Keyword<Expression>, 6> keywords{{
    {"union", make<Expression, Union>},
    {"minus", make<Expression, Minus>},
    {"product", make<Expression, Product>},
    {"project", make<Expression, Project>},
    {"rename", make<Expression, Rename>},
    {"select", make<Expression, Select>},
}};

// Operators that other query languages have and this one writes with the
// six; the README shows how.
constexpr std::array<std::string_view, 3> derivedOperators{"join", "intersect", "divide"};

bool isWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string operatorList() {
  std::string list;
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    list.append(i == 0 ? "" : i + 1 == keywords.size() ? " and " : ", ").append(keywords[i].word);
  }
  return list;
}

// Why a call whose head is no operator cannot be read, and what to do.
Error unknownOperator(std::string_view text, const ParseContext::Call& call,
                      const ParseContext& context) {
  if (call.head.empty()) {
    return Error("parentheses around an expression are not part of the query language; remove them",
                 call.opening);
  }
  if (context.isWholeLine(text) && looksLikeHeader(text)) {
    return Error("the first line must be the query; this line looks like the header of relation " +
                     quote(call.head),
                 call.head);
  }
  if (std::optional<Error> missing = missingParenthesis(call.head)) {
    return *std::move(missing);
  }
  std::string message = "unknown operator " + quote(call.head) + "; ";
  std::vector<std::string> words;
  for (const Keyword<Expression>& keyword : keywords) {
    if (equalIgnoringCase(keyword.word, call.head)) {
      return Error(message + "operators are lower case: " + std::string(keyword.word), call.head);
    }
    words.emplace_back(keyword.word);
  }
  if (const std::string suggestion = didYouMean(call.head, words); !suggestion.empty()) {
    return Error(message + suggestion.substr(2), call.head);
  }
  message += "the operators are " + operatorList();
  for (const std::string_view derived : derivedOperators) {
    if (equalIgnoringCase(derived, call.head)) {
      message += "; the README shows how to write " + std::string(derived) +
                 " with them (\"Join, intersection and division\")";
    }
  }
  return Error(message, call.head);
}

// A text that is no call of an operator: a relation name, or a mistake.
// Kept out of create, whose stack frame each level of nesting pays for.
[[gnu::noinline]] std::unique_ptr<Expression> createLeaf(std::string_view text,
                                                         ParseContext& context) {
  if (const std::optional<ParseContext::Call> call = context.call(text)) {
    throw unknownOperator(text, *call, context);
  }
  return std::make_unique<Identity>(text, context);
}

}  // namespace

std::optional<Error> missingParenthesis(std::string_view text) {
  for (const Keyword<Expression>& keyword : keywords) {
    if (text.starts_with(keyword.word) &&
        (text.size() == keyword.word.size() || !isWordCharacter(text[keyword.word.size()]))) {
      return Error("expected \"(\" after " + std::string(keyword.word),
                   text.substr(keyword.word.size()));
    }
  }
  return std::nullopt;
}

std::unique_ptr<Expression> create(std::string_view text, ParseContext& context) {
  text = trim(text);
  if (const auto match = findCall<Expression>(keywords, text, context)) {
    const ParseContext::Level level = context.enterExpression(text);
    return context.traced(match->first->factory(match->second, context), text,
                          match->first->word == "select");
  }
  return context.traced(createLeaf(text, context), text, false);
}

}  // namespace raeval
