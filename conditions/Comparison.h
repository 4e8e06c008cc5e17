#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "conditions/Term.h"
#include "driver/ParseContext.h"
#include "store/messages/Diagnostics.h"

namespace raeval {

// What a comparison tests.
enum class ComparisonKind { EQ, NEQ, LT, LTE, GT, GTE };

// The leaf of a condition: two terms of one row compared. A term is a column
// name, standing for the row's field, or a literal standing for its own text.
class Comparison {
 public:
  virtual ~Comparison() = default;
  // Resolves the terms for the rows of a relation with these columns, which
  // getValue then tests; warns when, over such a relation, the comparison
  // has the same value for every row, or a term of it names several columns.
  virtual void prepare(const Columns& columns, Warnings& warnings) = 0;
  virtual bool getValue(const Row& row) const = 0;
  // The positions of the rows of `relation` for which getValue holds, in
  // order: a select whose condition is one comparison asks for them all at
  // once.
  virtual std::vector<std::uint32_t> rowsWhere(const Relation& relation) const = 0;
  // Once the rows of `relation` have been tested: warns about what the
  // tests suggest went wrong (an EQ that held for no row, where a literal
  // written otherwise would have).
  virtual void review(const Relation& /*relation*/, Warnings& /*warnings*/) const {}
  // Whether review, as the tests stand, reads the relation's rows.
  virtual bool reviewReadsRows() const { return false; }

  virtual ComparisonKind kind() const = 0;
  // A copy, for one evaluation (see Condition::clone).
  virtual std::unique_ptr<Comparison> clone() const = 0;
  // Its keyword, for messages: "EQ", "GTE", ...
  virtual std::string_view keyword() const = 0;
  // Its two terms, in the order written.
  virtual const Term& leftTerm() const = 0;
  virtual const Term& rightTerm() const = 0;
};

// Splits the argument text of a comparison at its comma into the two trimmed
// terms; an Error unless it holds exactly one comma (quotes and parentheses
// do not protect a comma).
void compConstructor(std::string_view arguments, std::string_view& left, std::string_view& right);

// A comparison of two terms, which are fixed when the query is parsed and
// resolved against the columns of the relation whose rows are tested. The
// terms are views into the query line, so that a warning can point at them.
class TermComparison : public Comparison {
 public:
  void prepare(const Columns& columns, Warnings& warnings) override;
  bool getValue(const Row& row) const override {
    return holds(left.textIn(row), right.textIn(row));
  }
  // Each row's terms read as one field each, not through a reader of the
  // row: a select of one comparison at each level of a deep query spent
  // more on the reader than on the test.
  std::vector<std::uint32_t> rowsWhere(const Relation& relation) const override;
  const Term& leftTerm() const final { return left; }
  const Term& rightTerm() const final { return right; }

 protected:
  explicit TermComparison(std::string_view arguments);
  // Whether the comparison holds when its terms read these texts.
  virtual bool holds(std::string_view leftText, std::string_view rightText) const = 0;
  // Each comparison gives getValue again with its own test called by name,
  // not through the virtual holds: a select then tests a comparison of a
  // row with one virtual call rather than two.
  // Whether it orders its terms (LT, LTE, GT, GTE) rather than test them
  // for equality.
  virtual bool orders() const { return false; }
  // Once the rows of `relation` have been tested, when one term is a column
  // and the other a literal: warns about a literal that is two comparisons
  // run together ("red OR green") when the comparison held for no row, and
  // about a quoted literal that no field's quotes match when it held for
  // every row or none. `heldForNone` is what the tests saw, when the
  // comparison kept count; else a literal of such a form has its column
  // read once more.
  void reviewLiteral(const Relation& relation, Warnings& warnings,
                     std::optional<bool> heldForNone) const;
  // Whether reviewLiteral reads the column again, where the comparison kept
  // no count.
  bool literalReviewReadsRows() const;

  Term left;
  Term right;
};

// EQ notes whether it held for any row it tested, so that one that held
// for none can look for a literal written otherwise than the data ("red"
// for red), at no cost to one that holds.
class EQ : public TermComparison {
 public:
  explicit EQ(std::string_view arguments) : TermComparison(arguments) {}
  bool getValue(const Row& row) const final {
    return EQ::holds(left.textIn(row), right.textIn(row));
  }
  void review(const Relation& relation, Warnings& warnings) const override;
  // An EQ of a column and a literal that held for no row looks for fields
  // written otherwise.
  bool reviewReadsRows() const override {
    return tested && !held && left.namesColumn() != right.namesColumn();
  }

 protected:
  std::string_view keyword() const override { return "EQ"; }
  ComparisonKind kind() const override { return ComparisonKind::EQ; }
  std::unique_ptr<Comparison> clone() const override { return std::make_unique<EQ>(*this); }
  bool holds(std::string_view leftText, std::string_view rightText) const override {
    const bool equal = leftText == rightText;
    tested = true;
    held = held || equal;
    return equal;
  }

 private:
  mutable bool tested = false;
  mutable bool held = false;
};

class NEQ : public TermComparison {
 public:
  explicit NEQ(std::string_view arguments) : TermComparison(arguments) {}
  bool getValue(const Row& row) const final {
    return NEQ::holds(left.textIn(row), right.textIn(row));
  }
  void review(const Relation& relation, Warnings& warnings) const override {
    reviewLiteral(relation, warnings, std::nullopt);
  }
  bool reviewReadsRows() const override { return literalReviewReadsRows(); }

 protected:
  std::string_view keyword() const override { return "NEQ"; }
  ComparisonKind kind() const override { return ComparisonKind::NEQ; }
  std::unique_ptr<Comparison> clone() const override { return std::make_unique<NEQ>(*this); }
  bool holds(std::string_view leftText, std::string_view rightText) const override {
    return leftText != rightText;
  }
};

// The ordering comparisons compare numbers as numbers: when both terms have
// type int (an int column, or a literal without quotes that names no column)
// they compare as integers, and otherwise as texts, byte by byte.
class OrderComparison : public TermComparison {
 protected:
  using TermComparison::TermComparison;
  bool orders() const final { return true; }
  // Negative, zero or positive as the left term is less, equal or greater.
  // Always inlined: an ordering comparison calls it for every row.
  [[gnu::always_inline]] int order(std::string_view leftText, std::string_view rightText) const {
    if (comparesInts()) {
      return order(left.numberOf(leftText), right.numberOf(rightText));
    }
    return compareBytes(leftText, rightText);
  }
  static int order(std::int64_t left, std::int64_t right) {
    return left < right ? -1 : left > right ? 1 : 0;
  }
  bool comparesInts() const { return left.getType() == INT_TYPE && right.getType() == INT_TYPE; }
  // The positions of the rows whose int terms' order `holdsFor` accepts,
  // the terms read as the numbers of their columns, which a column's block
  // keeps when it is scanned again (a select of a select).
  template <class HoldsFor>
  std::vector<std::uint32_t> rowsWhereNumbers(const Relation& relation, HoldsFor holdsFor) const {
    Term::In leftTerm(left, relation);
    Term::In rightTerm(right, relation);
    leftTerm.readingNumbers();
    rightTerm.readingNumbers();
    // Most selects compare a column with a number: the column is then read
    // alone, in a loop shaped for how the rows are held.
    std::optional<std::vector<std::uint32_t>> found;
    if (rightTerm.isLiteral() && !leftTerm.isLiteral()) {
      found = leftTerm.positionsWhereNumber(
          [holdsFor, number = rightTerm.number(0)](std::int64_t value) {
            return holdsFor(order(value, number));
          });
    } else if (leftTerm.isLiteral() && !rightTerm.isLiteral()) {
      found = rightTerm.positionsWhereNumber(
          [holdsFor, number = leftTerm.number(0)](std::int64_t value) {
            return holdsFor(order(number, value));
          });
    }
    if (found) {
      return *std::move(found);
    }
    return relation.positionsWhere([&](std::size_t position) {
      return holdsFor(order(leftTerm.number(position), rightTerm.number(position)));
    });
  }
};

// An ordering comparison that holds where `Order::holdsFor(order)` does, the
// test known at compile time: it runs for every row a select tests.
template <class Order>
class Ordering : public OrderComparison {
 public:
  bool getValue(const Row& row) const final {
    return Ordering::holds(left.textIn(row), right.textIn(row));
  }
  std::vector<std::uint32_t> rowsWhere(const Relation& relation) const final {
    // The test as a type of its own, not a pointer to a function, so that
    // it is inlined in the loop over the rows.
    const auto holdsFor = [](int order) { return Order::holdsFor(order); };
    return comparesInts() ? rowsWhereNumbers(relation, holdsFor)
                          : TermComparison::rowsWhere(relation);
  }
  void review(const Relation& relation, Warnings& warnings) const override {
    reviewLiteral(relation, warnings, std::nullopt);
  }
  bool reviewReadsRows() const override { return literalReviewReadsRows(); }

 protected:
  using OrderComparison::OrderComparison;
  std::string_view keyword() const final { return Order::KEYWORD; }
  ComparisonKind kind() const final { return Order::KIND; }
  std::unique_ptr<Comparison> clone() const final {
    return std::make_unique<Order>(static_cast<const Order&>(*this));
  }
  bool holds(std::string_view leftText, std::string_view rightText) const final {
    return Order::holdsFor(order(leftText, rightText));
  }
};

class LT : public Ordering<LT> {
 public:
  static constexpr std::string_view KEYWORD = "LT";
  static constexpr ComparisonKind KIND = ComparisonKind::LT;
  explicit LT(std::string_view arguments) : Ordering(arguments) {}
  static bool holdsFor(int order) { return order < 0; }
};

class LTE : public Ordering<LTE> {
 public:
  static constexpr std::string_view KEYWORD = "LTE";
  static constexpr ComparisonKind KIND = ComparisonKind::LTE;
  explicit LTE(std::string_view arguments) : Ordering(arguments) {}
  static bool holdsFor(int order) { return order <= 0; }
};

class GT : public Ordering<GT> {
 public:
  static constexpr std::string_view KEYWORD = "GT";
  static constexpr ComparisonKind KIND = ComparisonKind::GT;
  explicit GT(std::string_view arguments) : Ordering(arguments) {}
  static bool holdsFor(int order) { return order > 0; }
};

class GTE : public Ordering<GTE> {
 public:
  static constexpr std::string_view KEYWORD = "GTE";
  static constexpr ComparisonKind KIND = ComparisonKind::GTE;
  explicit GTE(std::string_view arguments) : Ordering(arguments) {}
  static bool holdsFor(int order) { return order >= 0; }
};

// Turns a comparison text into its node. A text that is no call of a
// comparison keyword (EQ(...), NEQ (...), ...) prints the unknown-comparison
// line and gives no node: the query still runs, and the comparison is false
// for every row.
std::unique_ptr<Comparison> compCreate(std::string_view text, ParseContext& context);

// What to write in place of the unknown comparison `text`: the comparison
// its keyword in capitals or its operator (">=", "<>", ...) names, such as
// "write GTE(rating, 8)", or else the comparisons there are.
std::string comparisonInstead(std::string_view text);

// Whether `word` is one of the six comparison keywords.
bool isComparisonKeyword(std::string_view word);
// The comparisons' keywords, for completion.
std::vector<std::string_view> comparisonKeywords();

}  // namespace raeval
