/*
 * Parses the comparisons at the leaves of a query's condition, tests them over relations and warns
 * about those that look like mistakes. compCreate finds the keyword and builds the node, whose
 * constructor splits the text into two terms. prepare resolves the terms against the columns and
 * warns from their spelling; rowsWhere then tests rows, and the reviews warn from what the tests
 * gave. Terms and warning places are views into the query text, which therefore has to outlive
 * them. The order matters: types are known only after resolving, and EQ's review reads and clears
 * flags that its tests set.
 */
#include "conditions/Comparison.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conditions/Literals.h"
#include "driver/Keywords.h"
#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"
#include "store/table/Text.h"

namespace raeval {

void compConstructor(std::string_view arguments, std::string_view& left, std::string_view& right) {
  arguments = trim(arguments);
  const std::size_t comma = arguments.find(',');
  if (comma == std::string_view::npos) {
    throw Error("a comparison needs two terms separated by a comma", arguments);
  }
  // The place starts at the second comma: for "a, b, c" the error points at ", c".
  if (const std::size_t extra = arguments.find(',', comma + 1); extra != std::string_view::npos) {
    throw Error("a comparison takes exactly two terms (a comma cannot be part of a term)",
                arguments.substr(extra));
  }
  // Either side may come out empty: "a," gives the left term "a" and an empty right one, and no
  // error is raised here.
  left = trim(arguments.substr(0, comma));
  right = trim(arguments.substr(comma + 1));
}

TermComparison::TermComparison(std::string_view arguments) {
  std::string_view leftText;
  std::string_view rightText;
  // One split yields both texts, so the terms are assigned after it rather than in an initializer
  // list. If it throws, no comparison is built.
  compConstructor(arguments, leftText, rightText);
  left = Term(leftText);
  right = Term(rightText);
}

namespace {

// Warns when a comparison of these terms has, over a relation with these
// columns, the same value for every row, or a term names several columns.
void warnAbout(std::string_view left, std::string_view right, const Columns& columns,
               Warnings& warnings) {
  // Zero marks a literal, one a plain column, and more than one a name that several columns share.
  const std::size_t leftColumns = countNamed(columns, left);
  const std::size_t rightColumns = countNamed(columns, right);
  // The place is both terms, from the first to the last.
  const std::string_view terms(left.data(),
                               static_cast<std::size_t>(right.data() + right.size() - left.data()));
  if (leftColumns == 0 && rightColumns == 0) {
    const std::vector<std::string> names = namesOf(columns);
    // One suggestion is enough: the right term is tried only when nothing resembles the left one.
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
    // At least one term names a column here, and equal texts name the same one, the first of that
    // name, so even an ambiguous name is compared with itself.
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
  // Equal terms would otherwise get the same ambiguity warning twice.
  if (right != left) {
    warnIfAmbiguous(right, rightColumns);
  }
}

// Whether a term that names no column is written as a column of a named
// relation, as in SQL: "Sailors.sid", where "sid" is a column. A literal
// such as report.pdf names none after its dot.
bool looksQualified(std::string_view text, const Columns& columns) {
  // The last dot counts, so "A.B.sid" is looked up as "sid". With nothing before the dot, as in
  // ".sid", a text is not taken as qualified.
  const std::size_t dot = text.rfind('.');
  return dot != std::string_view::npos && dot > 0 && countNamed(columns, text.substr(dot + 1)) > 0;
}

// What a literal compared with an int column, and not written as a plain
// whole number, was most likely meant to be.
std::string meaningOf(std::string_view literal, const Columns& columns) {
  // The guesses go from the most specific to the least, and the first that fits is the only one
  // given.
  if (hasFraction(literal)) {
    return "; numbers are whole here: compare with a whole number";
  }
  // The flag widens what passes for a number. When only the wider reading finds one, the second
  // call comes back empty and the remark about a letter is added.
  if (const std::optional<std::string> number = wholeNumberMeant(literal, true)) {
    return "; did you mean " + *number + "?" +
           (wholeNumberMeant(literal, false) ? "" : " (a letter stands among its digits)");
  }
  // A minus is searched for from the second character, so the sign of "-5" is not taken for
  // arithmetic while the one in "a-5" is.
  if (literal.find_first_of(" +*/") != std::string_view::npos ||
      literal.find('-', 1) != std::string_view::npos) {
    return "; a term is a column name or a literal: there is no arithmetic";
  }
  // With no number in sight, the literal may be a misspelt column name; the result is empty when
  // no name is close.
  return didYouMean(literal, namesOf(columns));
}

// Warns about `literal`, a term compared with `other`, when it is written
// otherwise than the comparison will read it.
void warnAboutLiteral(const Term& literal, const Term& other, bool ordering, const Columns& columns,
                      Warnings& warnings) {
  const std::string_view text = literal.getText();
  if (literal.namesColumn()) {
    return;
  }
  // This comes before the look at the other term, so a qualified name is reported even when
  // neither term names a column.
  if (looksQualified(text, columns)) {
    warnings.add(WarningKind::QualifiedName,
                 quote(text) +
                     " names no column: there are no qualified names (R.a); to tell equal "
                     "names apart, rename the columns of one operand of the product",
                 text);
    return;
  }
  // Two literals have no column to disagree with, and warnAbout has already reported that such a
  // comparison is constant.
  if (!other.namesColumn()) {
    return;
  }
  const std::string column = quote(other.getText());
  if (other.getType() == INT_TYPE && !isPlainWholeNumber(text)) {
    std::string how = quote(text) + " is compared with the int column " + column;
    // EQ and NEQ compare texts even on an int column, so the spelling of the literal decides
    // whether a field equals it.
    if (!ordering) {
      how += " as text, so it equals only a field written " + quote(text) + " exactly";
    } else if (literal.getType() == INT_TYPE) {
      // Both terms have type int here, the one case in which an ordering comparison works on
      // numbers.
      how += " as the number " + std::to_string(toInteger(text)) + ", which atoi reads of it";
    } else {
      how += " as text, byte by byte, since it is quoted";
    }
    warnings.add(WarningKind::LiteralForm, how + meaningOf(text, columns), text);
  } else if (other.getType() != INT_TYPE && ordering && literal.getType() == INT_TYPE &&
             wholeNumberMeant(text, false)) {
    // One term that is not int is enough to make the whole ordering textual, so the number is not
    // read as a number at all: "100" comes first because '1' is less than '3'.
    warnings.add(WarningKind::TextOrder,
                 "the char column " + column + " is compared with the number " + quote(text) +
                     " as text, byte by byte, so \"100\" orders before \"30\"; declare the "
                     "column int to compare numbers",
                 text);
  }
}

}  // namespace

void TermComparison::prepare(const Columns& columns, Warnings& warnings) {
  // Both terms are resolved before any warning, because warnAboutLiteral asks each for its type
  // and whether it names a column.
  left.resolve(columns);
  right.resolve(columns);
  // The terms go in as written, left first: warnAbout measures the place to mark by subtracting
  // the start of the first from the end of the second, which works only within one text and in
  // that order.
  warnAbout(left.getText(), right.getText(), columns, warnings);
  // Each term takes a turn as the literal. One that names a column returns at once, so a column
  // and a literal are examined just once.
  warnAboutLiteral(left, right, orders(), columns, warnings);
  warnAboutLiteral(right, left, orders(), columns, warnings);
}

namespace {

// A literal that runs comparisons together, "red OR green": the connective
// between blanks and the texts it stands between.
struct RunTogether {
  // Refers to a string constant and so stays valid, while the parts are views into the literal and
  // last only as long as its text.
  std::string_view connective;
  std::vector<std::string_view> parts;
};

std::optional<RunTogether> runTogether(std::string_view literal) {
  // OR is tried first, and only one connective splits a literal: "a AND b OR c" gives the parts "a
  // AND b" and "c".
  for (const std::string_view connective : {"OR", "AND"}) {
    // The blanks on both sides keep words such as "ORANGE" whole, and lower-case "or" is not
    // matched.
    const std::string separator = " " + std::string(connective) + " ";
    if (literal.find(separator) == std::string_view::npos) {
      continue;
    }
    RunTogether found{connective, {}};
    // For "red OR green" the separator has four characters and is found at 3: the first part is
    // "red", from becomes 7, and the next search fails, so the rest, "green", is the last part. A
    // result thus has at least two parts.
    for (std::size_t from = 0;;) {
      const std::size_t at = literal.find(separator, from);
      found.parts.push_back(
          trim(literal.substr(from, at == std::string_view::npos ? at : at - from)));
      if (at == std::string_view::npos) {
        return found;
      }
      from = at + separator.size();
    }
  }
  return std::nullopt;
}

// The OR of comparisons that `joined` most likely meant, each of `keyword`
// and the column `column`, as in OR(EQ(color, red), EQ(color, green)): "red
// AND blue boats" are, as rows, boats that are red or blue.
std::string spelledOut(const RunTogether& joined, std::string_view keyword, std::string_view column,
                       bool columnLeft, std::size_t from = 0) {
  // Handles one part and leaves the rest to the recursion, which needs from to be a valid index
  // into the parts.
  const std::string_view part = joined.parts[from];
  const std::string comparison = std::string(keyword) + "(" +
                                 (columnLeft ? std::string(column) + ", " + std::string(part)
                                             : std::string(part) + ", " + std::string(column)) +
                                 ")";
  if (from + 1 == joined.parts.size()) {
    return comparison;
  }
  // OR takes exactly two conditions, so three parts nest to the right: OR(EQ(c, x), OR(EQ(c, y),
  // EQ(c, z))).
  return "OR(" + comparison + ", " + spelledOut(joined, keyword, column, columnLeft, from + 1) +
         ")";
}

bool isQuote(char c) {
  return c == '\'' || c == '"';
}

// `literal`, begun with a quote, without the quotes around it.
std::string_view withoutQuotes(std::string_view literal) {
  // The size check keeps a lone quote from counting as its own closing one. With "red" in quotes
  // two characters go; with only the opening quote, one does. An empty literal would make substr
  // throw, so the caller must have seen the quote first.
  const bool closed = literal.size() > 1 && literal.back() == literal.front();
  return literal.substr(1, literal.size() - (closed ? 2 : 1));
}

}  // namespace

// Repeats the conditions under which reviewLiteral, given no count, goes on to read the rows,
// apart from its check for an empty relation. The two have to change together, or the answer here
// no longer matches what the review does.
bool TermComparison::literalReviewReadsRows() const {
  // Equal answers mean two columns or two literals, and there is then no single literal to judge.
  if (left.namesColumn() == right.namesColumn()) {
    return false;
  }
  const Term& column = left.namesColumn() ? left : right;
  const std::string_view literal = (left.namesColumn() ? right : left).getText();
  return runTogether(literal) ||
         (column.getType() != INT_TYPE && literal.size() > 1 && isQuote(literal.front()));
}

void TermComparison::reviewLiteral(const Relation& relation, Warnings& warnings,
                                   std::optional<bool> heldForNone) const {
  // Over an empty relation, holding for no row says nothing about the literal.
  if (left.namesColumn() == right.namesColumn() || relation.getN() == 0) {
    return;
  }
  const bool columnLeft = left.namesColumn();
  const Term& column = columnLeft ? left : right;
  const std::string_view literal = (columnLeft ? right : left).getText();
  const std::optional<RunTogether> joined = runTogether(literal);
  // EQ's own review tells a quoted literal that the data write otherwise.
  const bool quoted = !heldForNone && column.getType() != INT_TYPE && literal.size() > 1 &&
                      isQuote(literal.front());
  if (!joined && !quoted) {
    return;
  }
  bool held = false;
  bool failed = false;
  bool fieldQuoted = false;
  // This asks whether a count was given, not whether it is true: an optional that contains false
  // also comes here and spares the pass over the rows. failed and fieldQuoted then stay false,
  // which is harmless because quoted is false as well.
  if (heldForNone) {
    held = !*heldForNone;
  } else {
    // Only a literal of such a form has its column read again.
    const Term::In fields(column, relation);
    for (std::size_t row = 0; row < relation.getN(); ++row) {
      const std::string_view field = fields.text(row);
      // Looks for the very quote the literal begins with, so a field in single quotes does not
      // excuse a literal in double ones. The literal is not empty here, being either quoted or
      // holding a connective.
      fieldQuoted = fieldQuoted || (!field.empty() && field.front() == literal.front());
      // The written order is kept because LT(5, age) and LT(age, 5) differ. EQ always passes a
      // count, so its holds, which sets flags, is not called from here.
      const bool holdsHere = columnLeft ? holds(field, literal) : holds(literal, field);
      (holdsHere ? held : failed) = true;
    }
  }
  // If some row did hold, the text with the connective in it may be real data, and nothing is said
  // about it.
  if (joined && !held) {
    warnings.add(WarningKind::RunTogether,
                 "this " + std::string(keyword()) + " held for no row, and its literal " +
                     quote(literal) + " is one text: " + std::string(joined->connective) +
                     " joins conditions, not literals; for the rows of either, write " +
                     spelledOut(*joined, keyword(), column.getText(), columnLeft),
                 literal);
  } else if (quoted && !fieldQuoted && (!held || !failed)) {
    // A result that is the same for all rows is the sign that the quote, not the data, decided.
    // With a mixed result, or fields that begin with that quote too, the literal is left alone.
    warnings.add(WarningKind::QuotedLiteral,
                 "this " + std::string(keyword()) + " held for " + (held ? "every" : "no") +
                     " row: " + quote(literal) + " begins with a quote, and no field of " +
                     quote(column.getText()) + " does" +
                     (orders() ? "; texts order byte by byte, and a quote orders before every "
                                 "letter and digit"
                               : "") +
                     ". Quotes are part of a literal's text: write " +
                     std::string(withoutQuotes(literal)) +
                     " to compare with the fields as the "
                     "data write them",
                 literal);
  }
}

void EQ::review(const Relation& relation, Warnings& warnings) const {
  // The flags are copied and then cleared, so that the next relation tested starts its own count.
  // Reading them after the reset would make every review silent.
  const bool wasTested = tested;
  const bool heldForNone = tested && !held;
  tested = false;
  held = false;
  // An EQ that was never tested, for instance because an enclosing condition was settled without
  // it, has nothing to report.
  if (wasTested) {
    reviewLiteral(relation, warnings, heldForNone);
  }
  if (!heldForNone || left.namesColumn() == right.namesColumn()) {
    return;
  }
  const Term& column = left.namesColumn() ? left : right;
  const std::string_view literal = (left.namesColumn() ? right : left).getText();
  if (column.getType() == INT_TYPE && !isPlainWholeNumber(literal)) {
    return;  // prepare has warned about how it is written
  }
  const LooseMatch loose(literal);
  const Term::In fields(column, relation);
  std::size_t matches = 0;
  std::string_view first;
  for (std::size_t row = 0; row < relation.getN(); ++row) {
    const std::string_view field = fields.text(row);
    if (field == literal) {
      return;  // the literal is written as the data are; other terms kept it from holding
    }
    // Counts every near match but keeps only the first as the example. The loop still runs to the
    // end, since a later field equal to the literal cancels the warning.
    if (loose.matches(field)) {
      first = matches++ == 0 ? field : first;
    }
  }
  if (matches > 0) {
    warnings.add(WarningKind::NearMatch,
                 "this EQ held for no row, but " + counted(matches, "row") + " of " +
                     std::to_string(relation.getN()) + " in its relation " +
                     (matches == 1 ? "holds " : "hold ") + quote(first) + ", which differs from " +
                     quote(literal) + " only in " + differenceBetween(literal, first) +
                     ": EQ compares texts exactly, quotes included; write " + printable(first) +
                     " to match " + (matches == 1 ? "it" : "them"),
                 literal);
  }
}

std::vector<std::uint32_t> TermComparison::rowsWhere(const Relation& relation) const {
  const Term::In leftTerm(left, relation);
  const Term::In rightTerm(right, relation);
  // The test goes through the virtual holds, so for an EQ this pass also sets the flags that its
  // review reads.
  return relation.positionsWhere([&](std::size_t position) {
    return holds(leftTerm.text(position), rightTerm.text(position));
  });
}

namespace {

// The parser and the keyword check share this table. Another comparison needs a larger array size
// here, and its name in the LIST text of comparisonInstead, which is written out by hand.
constexpr std::array<Keyword<Comparison>, 6> keywords{{
    {"NEQ", make<Comparison, NEQ>},
    {"EQ", make<Comparison, EQ>},
    {"LTE", make<Comparison, LTE>},
    {"LT", make<Comparison, LT>},
    {"GTE", make<Comparison, GTE>},
    {"GT", make<Comparison, GT>},
}};

}  // namespace

std::vector<std::string_view> comparisonKeywords() {
  return wordsOf(keywords);
}

bool isComparisonKeyword(std::string_view word) {
  return findKeyword(keywords, word) != nullptr;
}

std::unique_ptr<Comparison> compCreate(std::string_view text, ParseContext& context) {
  text = trim(text);
  // A match pairs the table entry with the text of the arguments. Past this point the text is
  // unknown, and both warnings below may be given for it.
  if (const auto match = findCall(keywords, text, context)) {
    return match->first->factory(match->second, context);
  }
  if (text.starts_with('(')) {
    context.getWarnings().add(WarningKind::GroupingParentheses,
                              "parentheses do not group conditions: the condition in them is read "
                              "as a comparison, which is unknown and false for every row; remove "
                              "them",
                              text);
  }
  // The line shows a tab as a blank: the warning's mark names what it is.
  if (!unseenCharacters(text).empty()) {
    context.getWarnings().add(WarningKind::UnseenInComparison,
                              "this comparison is unknown because of a character that looks like "
                              "another: keywords are ASCII letters, and only U+0020 is a blank",
                              text);
  }
  // The message is printed rather than thrown, so parsing goes on, and the caller has to cope with
  // the null node.
  std::string line = "SYNTAX ERROR! - unknown comparison: \"";
  line.append(text).append("\"");
  context.print(line);
  return nullptr;
}

namespace {

// The comparison an operator as other languages write it stands for.
std::optional<std::string_view> comparisonOfOperator(std::string_view op) {
  constexpr std::pair<std::string_view, std::string_view> OPERATORS[] = {
      {">=", "GTE"}, {"<=", "LTE"}, {"<>", "NEQ"}, {"!=", "NEQ"},
      {"==", "EQ"},  {"=", "EQ"},   {"<", "LT"},   {">", "GT"}};
  for (const auto& [written, comparison] : OPERATORS) {
    // The whole operator has to match, so the order of the table does not matter, and "=>" or "=<"
    // finds nothing.
    if (op == written) {
      return comparison;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string comparisonInstead(std::string_view text) {
  text = trim(text);
  constexpr std::string_view LIST = "a comparison is EQ, NEQ, LT, LTE, GT or GTE of two terms";
  // A tab or a no-break space reads as part of a word, not as a blank.
  if (const std::string unseen = unseenCharacters(text); !unseen.empty()) {
    return "it holds " + unseen +
           ", which the query language reads as no blank: write "
           "blanks (U+0020) alone between its parts";
  }
  // KEYWORD(...) with the keyword in other letters.
  const std::size_t open = text.find('(');
  // "gt (rating, 7)" gives the word "gt", raised to "GT", and the advice "write GT(rating, 7)",
  // the blank before the parenthesis dropped.
  if (open != std::string_view::npos) {
    std::string word(trim(text.substr(0, open)));
    // The lambda takes an unsigned char because toupper is undefined for the negative values that
    // a plain char may have.
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (isComparisonKeyword(word)) {
      return "write " + word + std::string(text.substr(open)) + ": " + std::string(LIST) +
             ", in capitals";
    }
  }
  // A TERM OP B, as SQL and most languages write it.
  const std::size_t at = text.find_first_of("<>=!");
  // An operator at the very start has no left term, so only the general advice fits.
  if (at != std::string_view::npos && at > 0) {
    // The operator is the whole run of these characters. In "rating >= 8" it spans 7 to 9, which
    // gives GTE, the terms "rating" and "8", and the advice "write GTE(rating, 8)".
    const std::size_t end = text.find_first_not_of("<>=!", at);
    const std::optional<std::string_view> comparison =
        comparisonOfOperator(text.substr(at, end - at));
    const std::string_view left = trim(text.substr(0, at));
    const std::string_view right =
        end == std::string_view::npos ? std::string_view() : trim(text.substr(end));
    // An unknown operator or a missing term, as in "rating >", falls through to the general
    // advice.
    if (comparison && !left.empty() && !right.empty()) {
      return "write " + std::string(*comparison) + "(" + std::string(left) + ", " +
             std::string(right) + "): " + std::string(LIST);
    }
  }
  return std::string(LIST) + ", such as GT(rating, 7)";
}

}  // namespace raeval
