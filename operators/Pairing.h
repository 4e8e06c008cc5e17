#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "conditions/Condition.h"
#include "driver/EvaluationContext.h"
#include "store/table/Relation.h"

namespace raeval {

// How the joins (HashJoin, Join) find the pairs of rows they keep.

// Columns compared for equal texts: one of the first operand's and one of
// the second's, by position in each.
using KeyColumns = std::vector<std::pair<std::size_t, std::size_t>>;

// The EQ that `condition`, prepared for the product's columns, tests
// first, when it compares a column of each operand (the first operand
// having `firstColumns`): the condition itself, or the first comparison
// down the first conditions of ANDs. A comparison tested before it would
// be tested on every pair.
std::optional<KeyColumns> joinKeyOf(const Condition& condition, std::size_t firstColumns);

// The rows of the product of `first` and `second` whose fields of each pair
// of key columns are the same texts, in the product's order: `second`'s
// texts hashed into chains that keep its rows in order, `first`'s rows
// probing them in order. An Error at `place` when they are more than
// `mostRows`.
Relation matchingPairs(const Relation& first, const Relation& second, const KeyColumns& key,
                       std::size_t mostRows, std::string_view place);

// The rows of the product of `first` and `second` for which `condition`,
// prepared for the product's columns, holds, in the product's order: the
// pairs of each row of `first` tested at once, so that the product is never
// written out. An Error at `place` when they are more than `mostRows`.
Relation pairsWhere(const Relation& first, const Relation& second, const Condition& condition,
                    std::size_t mostRows, std::string_view place);

// The rows of select(product(first, second), C) for `condition`, C
// prepared for `columns` (the product's, under any renames), in the
// product's order, as the joins find them: by hashing where C tests an EQ
// of a column of each operand first, the rest of C tested on the pairs it
// keeps, else each row's pairs tested at once. An Error at `place` when
// they are more than `mostRows`. C is then reviewed as the select would
// review it, over the product where its review reads rows and the product
// holds no more than `mostRows`. `hashed` says whether the pairs were.
struct JoinedPairs {
  Relation rows;
  bool hashed;
};
JoinedPairs joinedPairs(const Relation& first, const Relation& second, const Columns& columns,
                        const Condition& condition, std::size_t mostRows, std::string_view place,
                        Warnings& warnings);

}  // namespace raeval
