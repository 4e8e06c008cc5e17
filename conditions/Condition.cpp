/*
 * Parses a query's condition into a tree of AND, OR and NOT nodes. condCreate looks for a
 * connective and passes its arguments to that node's constructor, which calls condCreate again for
 * its operands; other text becomes a CondIdentity leaf. The context shared by these calls tracks
 * the nesting and collects the warnings. An AND is also checked, from its text alone, for a
 * comparison joined with its own negation.
 */
#include "conditions/Condition.h"

#include <array>
#include <optional>
#include <utility>

#include "driver/Keywords.h"
#include "store/messages/Error.h"
#include "store/table/Text.h"

namespace raeval {

// The general way, which evaluates getValue on a Row built for each position.
std::vector<std::uint32_t> Condition::rowsWhere(const Relation& relation) const {
  return relation.positionsWhere(
      [&](std::size_t position) { return getValue(Row(relation, position)); });
}

namespace {

// A comparison as written: its keyword and its two terms, from the text
// alone.
struct WrittenComparison {
  std::string_view keyword;
  std::string_view left;
  std::string_view right;
};

// The keyword is not checked here: "OR(x, y)" gives a result too, which negates then turns down
// because its table has no such keyword.
std::optional<WrittenComparison> writtenComparison(std::string_view text,
                                                   const ParseContext& context) {
  text = trim(text);
  const std::size_t open = text.find('(');
  if (open == std::string_view::npos || !text.ends_with(')')) {
    return std::nullopt;
  }
  // For "LT(age, 30)" open is 2 and the size 11, so the seven characters "age, 30" are taken,
  // without either parenthesis.
  const std::string_view inside = text.substr(open + 1, text.size() - open - 2);
  const std::size_t comma = context.topLevelComma(inside);
  if (comma == std::string_view::npos) {
    return std::nullopt;
  }
  return WrittenComparison{trim(text.substr(0, open)), trim(inside.substr(0, comma)),
                           trim(inside.substr(comma + 1))};
}

// Whether a comparison holds exactly where the other does not: EQ and NEQ,
// LT and GTE, GT and LTE, of the same terms.
bool negates(const WrittenComparison& a, const WrittenComparison& b) {
  constexpr std::array<std::pair<std::string_view, std::string_view>, 3> NEGATIONS{
      {{"EQ", "NEQ"}, {"LT", "GTE"}, {"GT", "LTE"}}};
  // Terms are compared as spelled.
  const bool sameTerms = a.left == b.left && a.right == b.right;
  const bool swappedTerms = a.left == b.right && a.right == b.left;
  for (const auto& [one, other] : NEGATIONS) {
    if ((a.keyword == one && b.keyword == other) || (a.keyword == other && b.keyword == one)) {
      // EQ and NEQ read their terms either way round.
      return sameTerms || (one == "EQ" && swappedTerms);
    }
  }
  return false;
}

}  // namespace

void condConstructor(std::string_view arguments, ParseContext& context, std::string_view keyword,
                     std::unique_ptr<Condition>& cond1, std::unique_ptr<Condition>& cond2) {
  const auto [first, second] =
      context.splitInTwo(arguments, keyword, "takes exactly two conditions separated by a comma");
  // The operands are parsed in written order, so their messages come out in that order as well.
  cond1 = condCreate(first, context);
  cond2 = condCreate(second, context);
  // Only an AND of a comparison and its negation is empty.
  if (keyword != "AND") {
    return;
  }
  const std::optional<WrittenComparison> a = writtenComparison(first, context);
  const std::optional<WrittenComparison> b = writtenComparison(second, context);
  if (a && b && negates(*a, *b)) {
    context.getWarnings().add(WarningKind::Contradiction,
                              "this AND of a comparison and its negation holds for no row, "
                              "whatever the data",
                              arguments);
  }
}

NOT::NOT(std::string_view arguments, ParseContext& context) {
  // Only a comma outside nested calls counts, so NOT(EQ(a, b)) passes. For "x, y, z" the error
  // reports 3 conditions and points at ", y, z".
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
    // The nesting object lives until the return, so it spans the factory call and every deeper
    // condCreate made from it. enter comes first, before any inner level is parsed.
    ParseContext::Nesting nesting = context.nestConditions();
    nesting.enter(text);
    return match->first->factory(match->second, context);
  }
  // A misspelt connective also ends up here, since only the three keywords match above.
  return std::make_unique<CondIdentity>(text, context);
}

}  // namespace raeval
