#include "operators/HashJoin.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/EvaluationContext.h"
#include "operators/Pairing.h"
#include "store/messages/Diagnostics.h"

namespace raeval {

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
  const std::optional<KeyColumns> key = joinKeyOf(*tests, first.getM());
  // The product's limit was checked: the pairs are fewer. Without an EQ to
  // hash, the condition is tested on each row's pairs at once, its fields
  // read as the select over the product reads them, and the product is
  // never written out.
  const std::size_t mostRows = context.limits().rows;
  Relation tested = key ? matchingPairs(first, second, *key, mostRows, getText())
                        : pairsWhere(first, second, *tests, mostRows, getText());
  tested.setColumns(columns);
  // The pairs of an EQ alone, or those the condition kept, are the rows
  // kept: testing them again tells nothing, as an EQ of two columns
  // reviews nothing.
  const bool testedAlready = !key || dynamic_cast<const CondIdentity*>(tests.get()) != nullptr;
  std::optional<std::vector<std::uint32_t>> kept;
  if (!testedAlready) {
    kept = tests->rowsWhere(tested);
  }
  // Review reads the product a select would have tested, where it reads any.
  if (tests->reviewReadsRows()) {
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
