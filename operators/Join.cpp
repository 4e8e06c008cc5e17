/*
 * Joins two relations on a written condition or, without one, on the column names they share.
 * Construction cuts the text after the first operand into second operand and condition, parses
 * them in that order, and notes what the condition compares for a later warning. Evaluation
 * computes the second operand, takes one of the two paths and clears the result's name. Both paths
 * number columns as a product does, the first operand's and then the second's.
 */
#include "operators/Join.h"

#include <algorithm>
#include <string>

#include "driver/Create.h"
#include "driver/EvaluationContext.h"
#include "operators/Pairing.h"
#include "operators/Product.h"
#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"
#include "store/table/Text.h"

namespace raeval {

namespace {

constexpr std::string_view FORM =
    "takes two operands, and a condition for a join on one: join(E1, E2) or join(E1, E2, C)";

// The second operand's text and the condition's, if any, of the text after
// the first operand.
std::pair<std::string_view, std::optional<std::string_view>> secondAndCondition(
    std::string_view rest, const ParseContext& context) {
  // The text here starts after the first operand, so the operands are the commas plus two: two
  // commas mean four operands.
  if (const std::size_t commas = context.topLevelCommas(rest); commas > 1) {
    throw Error("join " + std::string(FORM) + " (found " + std::to_string(commas + 2) + ")", rest);
  }
  const std::size_t comma = context.topLevelComma(rest);
  if (comma == std::string_view::npos) {
    return {trim(rest), std::nullopt};
  }
  // A comma with nothing after it still gives a condition, an empty text, so such a call is not
  // taken for a natural join.
  return {trim(rest.substr(0, comma)), trim(rest.substr(comma + 1))};
}

}  // namespace

Arguments Join::split(std::string_view arguments, const ParseContext& context) {
  const auto [first, rest] = context.splitAtFirst(arguments, "join", FORM);
  return {arguments, first, rest};
}

// Delegating lets the text be split once, before the members are initialised, as both the operands
// and the condition need a part of it.
Join::Join(std::unique_ptr<Expression> first, const Arguments& arguments, ParseContext& context)
    : Join(std::move(first), arguments, secondAndCondition(arguments.rest, context), context) {
}

// The operands get a rebuilt Arguments whose rest is the second operand alone, so that the
// condition is not parsed as part of it.
Join::Join(std::unique_ptr<Expression> first, const Arguments& arguments, const Rest& rest,
           ParseContext& context)
    : Expression(arguments.call),
      operands(std::move(first), {arguments.text, arguments.operand, rest.first, arguments.call},
               context) {
  if (rest.second) {
    cond = condCreate(*rest.second, context);
    // The join's condition is read as a select's above a product would be.
    compared = comparedTermsOf(context.noteSelect(*rest.second, context.comparedAbove()));
  }
}

Relation Join::apply(Relation&& first, EvaluationContext& context) const {
  const Relation second = operands.right->getRelation(context);
  Relation joined = cond ? onCondition(first, second, context) : natural(first, second, context);
  joined.setName("");
  return joined;
}

Relation Join::onCondition(const Relation& first, const Relation& second,
                           EvaluationContext& context) const {
  checkPairedColumns(first, second, "join", operands.text, context.limits());
  warnAboutSharedNames(first.getColumns(), second.getColumns(), compared, "join", operands.text,
                       context.warnings());
  // The order must be that of the paired rows, first operand then second, since the condition is
  // prepared against these columns.
  Columns columns = first.getColumns();
  columns.insert(columns.end(), second.getColumns().begin(), second.getColumns().end());
  // A copy of the condition is made ready and tested, as a select tests one.
  const std::unique_ptr<Condition> tests = cond->clone();
  Warnings& warnings = context.warnings();
  tests->prepare(columns, warnings);
  JoinedPairs joined =
      joinedPairs(first, second, columns, *tests, context.limits().rows, operands.text, warnings);
  context.note("kept " + std::to_string(joined.rows.getN()) + " of " +
               counted(first.getN() * second.getN(), "pair") +
               (joined.hashed ? ", joined by hashing" : ", each tested"));
  return std::move(joined.rows);
}

// Fills two lists: key pairs a column of the first operand with one of the second, and kept holds
// positions in the product's numbering. For columns (a, b) and (b, c), key is (1, 0) and kept is
// 0, 1, 3, as c is column 1 after the first operand's two.
Relation Join::natural(const Relation& first, const Relation& second,
                       EvaluationContext& context) const {
  const Columns& ofFirst = first.getColumns();
  const Columns& ofSecond = second.getColumns();
  // The first column of each name of the second operand that the first has.
  KeyColumns key;
  std::vector<std::size_t> kept;
  for (std::size_t column = 0; column < ofFirst.size(); ++column) {
    kept.push_back(column);
  }
  for (std::size_t column = 0; column < ofSecond.size(); ++column) {
    const std::string& name = ofSecond[column].getName();
    const auto inFirst = std::find_if(ofFirst.begin(), ofFirst.end(),
                                      [&](const Column& other) { return other.getName() == name; });
    if (inFirst == ofFirst.end()) {
      kept.push_back(ofFirst.size() + column);
      continue;
    }
    // A repeat of a shared name in the second operand lands in neither list, so its texts are
    // neither compared nor shown. It also leaves before the warnings below, which are thus given
    // once for each name and operand.
    if (std::any_of(key.begin(), key.end(),
                    [&](const auto& pair) { return ofSecond[pair.second].getName() == name; })) {
      continue;  // the first column of the name is compared
    }
    key.emplace_back(static_cast<std::size_t>(inFirst - ofFirst.begin()), column);
    for (const Columns* columns : {&ofFirst, &ofSecond}) {
      if (const std::size_t count = countNamed(*columns, name); count > 1) {
        context.warnings().add(WarningKind::AmbiguousName,
                               quote(name) + " names " + std::to_string(count) +
                                   " columns of the " + (columns == &ofFirst ? "first" : "second") +
                                   " operand of join; the natural join compares the first of them",
                               operands.text);
      }
    }
  }
  // Only columns that stay are counted: three and three sharing one name make five.
  if (kept.size() > context.limits().columns) {
    throw LimitError("join gives " + std::to_string(kept.size()) + " columns, more than " +
                         std::to_string(context.limits().columns) +
                         "; raise the limit with --column-limit",
                     operands.text);
  }
  const std::size_t mostRows = context.limits().rows;
  Relation joined;
  if (key.empty()) {
    context.warnings().add(WarningKind::SharedName,
                           "the operands of this join share no column name, so the natural "
                           "join is their product: every row with every row; to join on a "
                           "condition, write join(E1, E2, C)",
                           operands.text);
    // Checked before the product is built, as here the number of rows is known beforehand; with a
    // key, the limit is handed to the pairing instead.
    if (first.getN() * second.getN() > mostRows) {
      throw LimitError("join gives " + std::to_string(first.getN() * second.getN()) +
                           " rows, more than " + std::to_string(mostRows) +
                           "; raise the limit with --row-limit",
                       operands.text);
    }
    joined = Relation::product(first, second);
  } else {
    joined = matchingPairs(first, second, key, mostRows, operands.text);
  }
  // The joined rows still hold both operands' columns, which is what the positions in kept refer
  // to. Without a shared name kept lists them all.
  joined.keepColumns(kept);
  context.note("kept " + std::to_string(joined.getN()) + " of " +
               counted(first.getN() * second.getN(), "pair") +
               (key.empty() ? "" : ", joined by hashing"));
  return joined;
}

}  // namespace raeval
