#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "conditions/Comparison.h"
#include "conditions/Term.h"
#include "driver/ParseContext.h"
#include "driver/Visitor.h"
#include "store/messages/Diagnostics.h"

namespace raeval {

// A node of a selection condition: decides for one row whether it is kept.
// Terms name columns: prepare resolves them for the rows of a relation with
// these columns, which getValue then tests.
class Condition {
 public:
  virtual ~Condition() = default;
  // Also warns about the comparisons that, over such a relation, have the
  // same value for every row, or whose terms several columns carry.
  virtual void prepare(const Columns& columns, Warnings& warnings) = 0;
  virtual bool getValue(const Row& row) const = 0;
  // The positions of the rows of `relation` for which getValue holds, in
  // order; by default each row read once through a Row.
  virtual std::vector<std::uint32_t> rowsWhere(const Relation& relation) const;
  // Once the rows of `relation` have been tested: warns about what the
  // tests of its comparisons suggest went wrong (see Comparison::review).
  virtual void review(const Relation& relation, Warnings& warnings) const = 0;
  // Whether review, as the tests stand, reads the rows of the relation it
  // is given: a join then makes the product it did not need for the rows.
  virtual bool reviewReadsRows() const = 0;
  virtual void accept(ConditionVisitor& visitor) const = 0;
  // A copy as parsed, or as it stands: what one evaluation prepares and
  // tests, so that the tree's own is never changed.
  virtual std::unique_ptr<Condition> clone() const = 0;
};

// A comparison as a condition. Without a comparison (its text was not
// recognised, and the unknown-comparison line was printed) it is false.
class CondIdentity : public Condition {
 public:
  CondIdentity(std::string_view text, ParseContext& context)
      : text(text), comp(compCreate(text, context)) {}
  CondIdentity(const CondIdentity& other)
      : Condition(other),
        text(other.text),
        comp(other.comp == nullptr ? nullptr : other.comp->clone()) {}
  std::unique_ptr<Condition> clone() const override {
    return std::make_unique<CondIdentity>(*this);
  }
  void accept(ConditionVisitor& visitor) const override { visitor.visit(*this); }
  // The comparison as written, a view into the query line.
  std::string_view getText() const { return text; }
  // None when the text is no comparison (the unknown-comparison line).
  const Comparison* comparison() const { return comp.get(); }
  void prepare(const Columns& columns, Warnings& warnings) override {
    if (comp != nullptr) {
      comp->prepare(columns, warnings);
    }
  }
  bool getValue(const Row& row) const override { return comp != nullptr && comp->getValue(row); }
  std::vector<std::uint32_t> rowsWhere(const Relation& relation) const override {
    return comp != nullptr ? comp->rowsWhere(relation) : std::vector<std::uint32_t>();
  }
  void review(const Relation& relation, Warnings& warnings) const override {
    if (comp != nullptr) {
      comp->review(relation, warnings);
    }
  }
  bool reviewReadsRows() const override { return comp != nullptr && comp->reviewReadsRows(); }

 private:
  std::string_view text;
  std::unique_ptr<Comparison> comp;
};

// Splits the argument text of AND or OR at its one top-level comma into the
// two sub-conditions; an Error when it holds none or more than one.
void condConstructor(std::string_view arguments, ParseContext& context, std::string_view keyword,
                     std::unique_ptr<Condition>& cond1, std::unique_ptr<Condition>& cond2);

// AND and OR decide on the first condition alone when they can: the second
// is evaluated only when the first does not settle the value.
class AND : public Condition {
 public:
  AND(std::string_view arguments, ParseContext& context) {
    condConstructor(arguments, context, "AND", cond1, cond2);
  }
  AND(const AND& other)
      : Condition(other), cond1(other.cond1->clone()), cond2(other.cond2->clone()) {}
  std::unique_ptr<Condition> clone() const override { return std::make_unique<AND>(*this); }
  void accept(ConditionVisitor& visitor) const override { visitor.visit(*this); }
  const Condition& first() const { return *cond1; }
  const Condition& second() const { return *cond2; }
  void prepare(const Columns& columns, Warnings& warnings) override {
    cond1->prepare(columns, warnings);
    cond2->prepare(columns, warnings);
  }
  bool getValue(const Row& row) const override {
    return cond1->getValue(row) && cond2->getValue(row);
  }
  void review(const Relation& relation, Warnings& warnings) const override {
    cond1->review(relation, warnings);
    cond2->review(relation, warnings);
  }
  bool reviewReadsRows() const override {
    return cond1->reviewReadsRows() || cond2->reviewReadsRows();
  }

 private:
  std::unique_ptr<Condition> cond1;
  std::unique_ptr<Condition> cond2;
};

class OR : public Condition {
 public:
  OR(std::string_view arguments, ParseContext& context) {
    condConstructor(arguments, context, "OR", cond1, cond2);
  }
  OR(const OR& other)
      : Condition(other), cond1(other.cond1->clone()), cond2(other.cond2->clone()) {}
  std::unique_ptr<Condition> clone() const override { return std::make_unique<OR>(*this); }
  void accept(ConditionVisitor& visitor) const override { visitor.visit(*this); }
  const Condition& first() const { return *cond1; }
  const Condition& second() const { return *cond2; }
  void prepare(const Columns& columns, Warnings& warnings) override {
    cond1->prepare(columns, warnings);
    cond2->prepare(columns, warnings);
  }
  bool getValue(const Row& row) const override {
    return cond1->getValue(row) || cond2->getValue(row);
  }
  void review(const Relation& relation, Warnings& warnings) const override {
    cond1->review(relation, warnings);
    cond2->review(relation, warnings);
  }
  bool reviewReadsRows() const override {
    return cond1->reviewReadsRows() || cond2->reviewReadsRows();
  }

 private:
  std::unique_ptr<Condition> cond1;
  std::unique_ptr<Condition> cond2;
};

// NOT takes exactly one condition: an Error when its argument text holds a
// top-level comma.
class NOT : public Condition {
 public:
  NOT(std::string_view arguments, ParseContext& context);
  NOT(const NOT& other) : Condition(other), cond(other.cond->clone()) {}
  std::unique_ptr<Condition> clone() const override { return std::make_unique<NOT>(*this); }
  void accept(ConditionVisitor& visitor) const override { visitor.visit(*this); }
  const Condition& operand() const { return *cond; }
  void prepare(const Columns& columns, Warnings& warnings) override {
    cond->prepare(columns, warnings);
  }
  bool getValue(const Row& row) const override { return !cond->getValue(row); }
  void review(const Relation& relation, Warnings& warnings) const override {
    cond->review(relation, warnings);
  }
  bool reviewReadsRows() const override { return cond->reviewReadsRows(); }

 private:
  std::unique_ptr<Condition> cond;
};

// Turns a condition text into a condition tree: AND(c1, c2), OR(c1, c2) and
// NOT(c) nest, each keyword followed (after optional blanks) by "("; any
// other text is a comparison.
std::unique_ptr<Condition> condCreate(std::string_view text, ParseContext& context);

// Whether `word` is one of the three connective keywords.
bool isConnectiveKeyword(std::string_view word);
// The connectives' keywords, for completion.
std::vector<std::string_view> connectiveKeywords();

}  // namespace raeval
