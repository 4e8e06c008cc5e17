#include "conditions/Comparison.h"

#include <array>

#include "driver/Keywords.h"
#include "store/Error.h"
#include "store/Text.h"

namespace raeval {

void compConstructor(std::string_view arguments, std::string& left, std::string& right) {
  arguments = trim(arguments);
  const std::size_t comma = arguments.find(',');
  if (comma == std::string_view::npos) {
    throw Error("a comparison needs two terms separated by a comma", arguments);
  }
  if (const std::size_t extra = arguments.find(',', comma + 1); extra != std::string_view::npos) {
    throw Error("a comparison takes exactly two terms (a comma cannot be part of a term)",
                arguments.substr(extra));
  }
  left = std::string(trim(arguments.substr(0, comma)));
  right = std::string(trim(arguments.substr(comma + 1)));
}

bool EQ::getValue(const Row& row) const {
  return row[left] == row[right];
}

bool NEQ::getValue(const Row& row) const {
  return row[left] != row[right];
}

int OrderComparison::order(const Row& row) const {
  const Row::Term a = row.resolve(left);
  const Row::Term b = row.resolve(right);
  if (a.type == 0 && b.type == 0) {
    const std::int64_t x = toInteger(a.text);
    const std::int64_t y = toInteger(b.text);
    return (x > y) - (x < y);
  }
  return compareBytes(a.text, b.text);
}

namespace {

// The first keyword that is a prefix of the text decides, so LTE and GTE
// stand before LT and GT.
constexpr std::array<Keyword<Comparison>, 6> keywords{{
    {"NEQ", make<Comparison, NEQ>},
    {"EQ", make<Comparison, EQ>},
    {"LTE", make<Comparison, LTE>},
    {"LT", make<Comparison, LT>},
    {"GTE", make<Comparison, GTE>},
    {"GT", make<Comparison, GT>},
}};

}  // namespace

std::unique_ptr<Comparison> compCreate(std::string_view text, ParseContext& context) {
  text = trim(text);
  if (const auto match = findKeyword<Comparison>(keywords, text)) {
    return match->first->factory(match->second, context);
  }
  std::string line = "SYNTAX ERROR! - unknown comparison: \"";
  line.append(text).append("\"");
  context.print(line);
  return nullptr;
}

}  // namespace raeval
