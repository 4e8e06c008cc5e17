#include "operators/HashJoin.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/EvaluationContext.h"
#include "store/messages/Diagnostics.h"
#include "store/table/Interruption.h"

namespace raeval {

namespace {

// The columns of an EQ that joins: one of the first operand's, one of the
// second's, by position in each.
struct JoinKey {
  std::size_t first;
  std::size_t second;
};

// The EQ that the condition tests first, when it joins the operands: the
// condition itself, or the first comparison down the first conditions of
// ANDs. A comparison tested before it would be tested on every pair.
std::optional<JoinKey> joinKeyOf(const Condition& condition, std::size_t firstColumns) {
  const Condition* first = &condition;
  while (const auto* both = dynamic_cast<const AND*>(first)) {
    first = &both->first();
  }
  const auto* leaf = dynamic_cast<const CondIdentity*>(first);
  const Comparison* comparison = leaf == nullptr ? nullptr : leaf->comparison();
  if (comparison == nullptr || comparison->kind() != ComparisonKind::EQ) {
    return std::nullopt;
  }
  const std::optional<std::size_t> left = comparison->leftTerm().columnPosition();
  const std::optional<std::size_t> right = comparison->rightTerm().columnPosition();
  if (!left || !right || (*left < firstColumns) == (*right < firstColumns)) {
    return std::nullopt;
  }
  const auto [ofFirst, ofSecond] = std::minmax(*left, *right);
  return JoinKey{ofFirst, ofSecond - firstColumns};
}

// The rows of the product of `first` and `second` whose fields of the key's
// columns are the same text, in the product's order: `second`'s texts
// hashed into chains that keep its rows in order, `first`'s rows probing
// them in order.
Relation matchingPairs(const Relation& first, const Relation& second, const JoinKey& key) {
  constexpr std::uint32_t NONE = static_cast<std::uint32_t>(-1);
  const Relation::ColumnFields firstFields(first, key.first);
  const Relation::ColumnFields secondFields(second, key.second);
  const std::size_t rows = second.getN();
  std::size_t buckets = 16;
  while (buckets < 2 * rows) {
    buckets *= 2;
  }
  const std::hash<std::string_view> hash;
  std::vector<std::uint32_t> chainOf(buckets, NONE);
  std::vector<std::uint32_t> next(rows);
  std::vector<std::size_t> hashes(rows);
  // Each row goes before those after it, so that a chain lists rows in order.
  for (std::size_t row = rows; row-- > 0;) {
    if (row % ROWS_BETWEEN_LOOKS == 0) {
      stopIfInterrupted();
    }
    hashes[row] = hash(secondFields[row]);
    std::uint32_t& chain = chainOf[hashes[row] & (buckets - 1)];
    next[row] = chain;
    chain = static_cast<std::uint32_t>(row);
  }
  // Each row of `first` with its partners, in order.
  const auto probe = [&](const auto& partner) {
    for (std::size_t row = 0; row < first.getN(); ++row) {
      if (row % ROWS_BETWEEN_LOOKS == 0) {
        stopIfInterrupted();
      }
      const std::string_view text = firstFields[row];
      const std::size_t hashed = hash(text);
      for (std::uint32_t other = chainOf[hashed & (buckets - 1)]; other != NONE;
           other = next[other]) {
        if (hashes[other] == hashed && secondFields[other] == text) {
          partner(static_cast<std::uint32_t>(row), other);
        }
      }
    }
  };
  // Counted first, so that the pairs are written where they stay: grown by
  // doubling, they would take up to three times their room at once.
  std::size_t count = 0;
  probe([&](std::uint32_t, std::uint32_t) { ++count; });
  Relation::Pairs pairs(first, second, count);
  probe([&](std::uint32_t row, std::uint32_t other) { pairs.add(row, other); });
  return std::move(pairs).done();
}

}  // namespace

HashJoin::HashJoin(std::string_view text, std::unique_ptr<Product> product,
                   std::vector<std::unique_ptr<Rename>> renames,
                   std::unique_ptr<Condition> condition)
    : Expression(text),
      product(std::move(product)),
      renames(std::move(renames)),
      cond(std::move(condition)) {
}

Columns HashJoin::columnsOf(const Relation& first, const Relation& second,
                            EvaluationContext& context) const {
  // The renames are applied, innermost first, to a product of no rows.
  Relation heading = Relation::Pairs(first, second, 0).done();
  for (auto rename = renames.rbegin(); rename != renames.rend(); ++rename) {
    heading = (*rename)->apply(std::move(heading), context);
  }
  return heading.getColumns();
}

Relation HashJoin::apply(Relation&& first, EvaluationContext& context) const {
  const Relation second = product->right().getRelation(context);
  product->check(first, second, context);
  const Columns columns = columnsOf(first, second, context);
  // A copy of the condition is made ready and tested, as a select tests one.
  const std::unique_ptr<Condition> tests = cond->clone();
  Warnings& warnings = context.warnings();
  tests->prepare(columns, warnings);
  const std::optional<JoinKey> key = joinKeyOf(*tests, first.getM());
  Relation tested = key ? matchingPairs(first, second, *key) : Relation::product(first, second);
  tested.setColumns(columns);
  // The pairs of an EQ alone are the rows kept: testing it again tells
  // nothing, as an EQ of two columns reviews nothing.
  const bool keyAlone = key && dynamic_cast<const CondIdentity*>(tests.get()) != nullptr;
  std::optional<std::vector<std::uint32_t>> kept;
  if (!keyAlone) {
    kept = tests->rowsWhere(tested);
  }
  // Review reads the product a select would have tested, where it reads any.
  if (key && tests->reviewReadsRows()) {
    Relation everyPair = Relation::product(first, second);
    everyPair.setColumns(columns);
    tests->review(everyPair, warnings);
  } else {
    tests->review(tested, warnings);
  }
  const std::size_t keptRows = kept ? kept->size() : tested.getN();
  context.note("kept " + std::to_string(keptRows) + " of " +
               counted(first.getN() * second.getN(), "pair") +
               (key ? ", joined by hashing"
                    : ", each tested: no EQ of a column of each operand is tested first"));
  if (kept) {
    tested.keepRows(*std::move(kept));
  }
  tested.setName("");
  return tested;
}

}  // namespace raeval
