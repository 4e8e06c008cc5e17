#include "conditions/Comparison.h"

#include <array>
#include <utility>
#include <vector>

#include "driver/Keywords.h"
#include "store/Error.h"
#include "store/Text.h"

namespace raeval {

void compConstructor(std::string_view arguments, std::string_view& left, std::string_view& right) {
  arguments = trim(arguments);
  const std::size_t comma = arguments.find(',');
  if (comma == std::string_view::npos) {
    throw Error("a comparison needs two terms separated by a comma", arguments);
  }
  if (const std::size_t extra = arguments.find(',', comma + 1); extra != std::string_view::npos) {
    throw Error("a comparison takes exactly two terms (a comma cannot be part of a term)",
                arguments.substr(extra));
  }
  left = trim(arguments.substr(0, comma));
  right = trim(arguments.substr(comma + 1));
}

TermComparison::TermComparison(std::string_view arguments) {
  std::string_view leftText;
  std::string_view rightText;
  compConstructor(arguments, leftText, rightText);
  left = Term(leftText);
  right = Term(rightText);
}

namespace {

// Warns when a comparison of these terms has, over a relation with these
// columns, the same value for every row, or a term names several columns.
void warnAbout(std::string_view left, std::string_view right, const Columns& columns,
               Warnings& warnings) {
  const std::size_t leftColumns = countNamed(columns, left);
  const std::size_t rightColumns = countNamed(columns, right);
  // The place is both terms, from the first to the last.
  const std::string_view terms(left.data(),
                               static_cast<std::size_t>(right.data() + right.size() - left.data()));
  if (leftColumns == 0 && rightColumns == 0) {
    const std::vector<std::string> names = namesOf(columns);
    std::string suggestion = didYouMean(left, names);
    if (suggestion.empty()) {
      suggestion = didYouMean(right, names);
    }
    warnings.add(WarningKind::ConstantComparison,
                 "this comparison names no column of its relation, so it has the same value for "
                 "every row (the columns are " +
                     quotedList(names) + ")" + suggestion,
                 terms);
  } else if (left == right) {
    warnings.add(WarningKind::ConstantComparison,
                 "this comparison compares " + quote(left) +
                     " with itself, so it has the same value for every row" +
                     (leftColumns > 1 ? "; rename the columns of one operand of the product to "
                                        "tell them apart"
                                      : ""),
                 terms);
  }
  const auto warnIfAmbiguous = [&](std::string_view term, std::size_t count) {
    if (count > 1) {
      warnings.add(WarningKind::AmbiguousName,
                   quote(term) + " names " + std::to_string(count) +
                       " columns; a comparison takes the first of them",
                   term);
    }
  };
  warnIfAmbiguous(left, leftColumns);
  if (right != left) {
    warnIfAmbiguous(right, rightColumns);
  }
}

}  // namespace

void TermComparison::prepare(const Columns& columns, Warnings& warnings) {
  left.resolve(columns);
  right.resolve(columns);
  warnAbout(left.getText(), right.getText(), columns, warnings);
}

std::vector<std::uint32_t> TermComparison::rowsWhere(const Relation& relation) const {
  const Term::In leftTerm(left, relation);
  const Term::In rightTerm(right, relation);
  return relation.positionsWhere([&](std::size_t position) {
    return holds(leftTerm.text(position), rightTerm.text(position));
  });
}

int OrderComparison::order(std::string_view leftText, std::string_view rightText) const {
  if (comparesInts()) {
    return order(left.numberOf(leftText), right.numberOf(rightText));
  }
  return compareBytes(leftText, rightText);
}

namespace {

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
  if (const auto match = findCall(keywords, text, context)) {
    return match->first->factory(match->second, context);
  }
  std::string line = "SYNTAX ERROR! - unknown comparison: \"";
  line.append(text).append("\"");
  context.print(line);
  return nullptr;
}

}  // namespace raeval
