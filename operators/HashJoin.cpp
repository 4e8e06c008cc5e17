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
  // The product's limits were checked: its pairs are no more than the
  // limit, and a review may read them all.
  JoinedPairs joined =
      joinedPairs(first, second, columns, *tests, context.limits().rows, getText(), warnings);
  context.note("kept " + std::to_string(joined.rows.getN()) + " of " +
               counted(first.getN() * second.getN(), "pair") +
               (joined.hashed
                    ? ", joined by hashing"
                    : ", each tested: no EQ of a column of each operand is tested first"));
  joined.rows.setName("");
  return std::move(joined.rows);
}

}  // namespace raeval
