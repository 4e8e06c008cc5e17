/*
 * Pairs every row of one operand with every row of the other, once checks on names and size are
 * done. While the query is parsed, the constructor copies the comparisons of the selects above
 * into the node. On evaluation, apply gets the second operand's rows and hands both relations to
 * check, which uses those comparisons to decide on a warning and then tests the column and row
 * limits. The column check and the name warning take keyword and place as parameters, so that a
 * join can run them under its own name.
 */
#include "operators/Product.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/EvaluationContext.h"
#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"
#include "store/table/Text.h"

namespace raeval {

namespace {

// The most comparisons a product keeps of the selects above it: past them,
// it does not warn (a deep chain of products under a wide condition would
// otherwise copy the condition into each).
constexpr std::size_t MOST_COMPARED = 64;

bool names(const Columns& columns, std::string_view name) {
  return countNamed(columns, name) > 0;
}

}  // namespace

std::optional<ComparedTerms> comparedTermsOf(const ParseContext::ComparedAbove* above) {
  // No select above and a select that compares nothing are told apart: the first gives none, which
  // silences the shared-name warning, the second an empty list, under which shared names do warn.
  if (above == nullptr) {
    return std::nullopt;
  }
  ComparedTerms terms;
  for (; above != nullptr; above = above->next) {
    // One link that fails drops the whole list, not just the rest: a partial list could lack the
    // very comparison that joins the operands, and the warning would then be false. The size is
    // tested before copying, so with 60 pairs held, a select with 4 more is taken and one with 5
    // gives none.
    if (above->renamed || terms.size() + above->terms.size() > MOST_COMPARED) {
      return std::nullopt;
    }
    terms.insert(terms.end(), above->terms.begin(), above->terms.end());
  }
  return terms;
}

// The comparisons are read before the second operand is parsed, which
// notes its own.
Product::Product(std::unique_ptr<Expression> first, const Arguments& arguments,
                 ParseContext& context)
    : Expression(arguments.call),
      comparedAbove(comparedTermsOf(context.comparedAbove())),
      operands(std::move(first), arguments, context) {
}

void checkPairedColumns(const Relation& first, const Relation& second, std::string_view keyword,
                        std::string_view place, const Limits& limits) {
  const std::size_t m = first.getM() + second.getM();
  // Exactly the limit passes: with a limit of 100, operands of 60 and 40 columns are accepted, 60
  // and 41 are not.
  if (m > limits.columns) {
    throw LimitError(std::string(keyword) + " gives " + std::to_string(m) + " columns, more than " +
                         std::to_string(limits.columns) +
                         "; project its operands on the columns needed first, or raise the limit "
                         "with --column-limit",
                     place);
  }
}

void warnAboutSharedNames(const Columns& first, const Columns& second,
                          const std::optional<ComparedTerms>& compared, std::string_view keyword,
                          std::string_view place, Warnings& warnings) {
  if (!compared) {
    return;
  }
  // Finds the first shared name in the first operand's order. The warning speaks of that one
  // alone, even when several are shared.
  const auto shared = std::find_if(first.begin(), first.end(), [&](const Column& column) {
    return names(second, column.getName());
  });
  if (shared == first.end()) {
    return;
  }
  // Either order of the terms counts, and the comparison need not involve the shared name: for
  // operands with columns (id, x) and (id, y), comparing y with x is enough to keep quiet.
  for (const auto& [left, right] : *compared) {
    if ((names(first, left) && names(second, right)) ||
        (names(first, right) && names(second, left))) {
      return;
    }
  }
  const std::string name = shared->getName();
  const bool product = keyword == "product";
  const std::string unjoined =
      product ? "no select above it compares a column of one with a column of the other"
              : "its condition compares no column of one with a column of the other, nor does a "
                "select above it";
  // For a shared column id, the advice under a product reads select(product(E1, rename(E2, S(id2,
  // ...))), EQ(id, id2)).
  const std::string renamed = "rename(E2, S(" + name + "2, ...))";
  const std::string join =
      product ? "select(product(E1, " + renamed + "), EQ(" + name + ", " + name + "2))"
              : "join(E1, " + renamed + ", EQ(" + name + ", " + name +
                    "2)), or write the natural join, join(E1, E2)";
  warnings.add(WarningKind::SharedName,
               "both operands of this " + std::string(keyword) + " have a column " + quote(name) +
                   ", and " + unjoined + ": the " + std::string(keyword) +
                   " pairs every row with every row and keeps both columns under the one name. "
                   "To join on " +
                   name + ", rename the column in one operand and compare the two with EQ: " + join,
               place);
}

// The first operand arrives evaluated; the second is evaluated here, ahead of the check, which
// needs the columns and row counts of both.
Relation Product::apply(Relation&& first, EvaluationContext& context) const {
  const Relation second = operands.right->getRelation(context);
  check(first, second, context);
  return Relation::product(first, second);
}

void Product::check(const Relation& first, const Relation& second,
                    EvaluationContext& context) const {
  // Comes before the limits, which may throw, so that the warning is recorded even when the
  // product is refused.
  warnAboutSharedNames(first.getColumns(), second.getColumns(), comparedAbove, "product",
                       operands.text, context.warnings());
  const Limits& limits = context.limits();
  checkPairedColumns(first, second, "product", operands.text, limits);
  // Both counts are within the row limit, so their product fits in 64 bits.
  const std::size_t n = first.getN() * second.getN();
  // Operands that each fit can still fail together: 1,000 rows by 1,000 rows under a limit of
  // 500,000. An empty operand makes n zero, which passes whatever the size of the other.
  if (n > limits.rows) {
    throw LimitError("product gives " + std::to_string(n) + " rows, more than " +
                         std::to_string(limits.rows) +
                         "; select or project its operands first, so that it pairs fewer rows, "
                         "join them with join(E1, E2, C), whose limit counts only the rows it "
                         "keeps, or raise the limit with --row-limit",
                     operands.text);
  }
}

}  // namespace raeval
