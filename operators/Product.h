#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/Expression.h"
#include "driver/ParseContext.h"
#include "driver/Visitor.h"
#include "operators/UnionMinus.h"

namespace raeval {

// The terms of the comparisons that the selects above a node compare, two
// by two, as views into the query line.
using ComparedTerms = std::vector<std::pair<std::string_view, std::string_view>>;

// What a product reads of the selects above it (see ParseContext): none
// when no select stands above (a product alone is a product meant), when a
// rename stands between, or when they are too many to keep.
std::optional<ComparedTerms> comparedTermsOf(const ParseContext::ComparedAbove* above);

// An Error at `place` when the product of `first` and `second` (or a
// join, as `keyword` names it) has more columns than `limits` allow.
void checkPairedColumns(const Relation& first, const Relation& second, std::string_view keyword,
                        std::string_view place, const Limits& limits);

// Warns, at `place`, when both operands of a product (or a join, as
// `keyword` names it) have a column of one name and `compared` compares no
// column of one with a column of the other: most likely a join that was
// meant and never written.
void warnAboutSharedNames(const Columns& first, const Columns& second,
                          const std::optional<ComparedTerms>& compared, std::string_view keyword,
                          std::string_view place, Warnings& warnings);

// product(E1, E2): every row of E1 paired with every row of E2, E1's order
// outermost; E1's columns followed by E2's.
class Product : public Expression {
 public:
  static Arguments split(std::string_view arguments, const ParseContext& context) {
    return Operands::split(arguments, context, "product");
  }
  Product(std::unique_ptr<Expression> first, const Arguments& arguments, ParseContext& context);
  ExpressionKind kind() const override { return ExpressionKind::Product; }
  void accept(ExpressionVisitor& visitor) const override { visitor.visit(*this); }
  const Expression* firstOperand() const override { return operands.left.get(); }
  Relation apply(Relation&& first, EvaluationContext& context) const override;

  const Expression& left() const { return *operands.left; }
  const Expression& right() const { return *operands.right; }
  // What the product of `first` and `second` is checked for before it is
  // made, by this node or by a join that runs in its place: the limits
  // (an Error) and operands that share a column name (a warning).
  void check(const Relation& first, const Relation& second, EvaluationContext& context) const;
  std::unique_ptr<Expression>* firstOperandSlot() override { return &operands.left; }
  std::unique_ptr<Expression>* secondOperandSlot() override { return &operands.right; }

 private:
  // The comparisons of the selects above, read while the query is parsed:
  // the two terms of each, views into the query line. None when there is
  // no select above, or they cannot tell (a rename above names the columns
  // otherwise).
  std::optional<ComparedTerms> comparedAbove;
  Operands operands;
};

}  // namespace raeval
