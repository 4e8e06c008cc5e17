#pragma once

#include <initializer_list>
#include <memory>
#include <string_view>

#include "store/table/Block.h"
#include "store/table/Relation.h"

namespace raeval::testing {

inline Columns columnsOf(std::initializer_list<std::string_view> definitions) {
  Columns columns;
  for (const std::string_view definition : definitions) {
    columns.emplace_back(definition);
  }
  return columns;
}

// A block over `definitions` whose data lines are `lines`, a text that
// outlives it (a literal).
inline std::shared_ptr<const Block> blockOf(std::initializer_list<std::string_view> definitions,
                                            std::string_view lines) {
  return std::make_shared<const Block>(columnsOf(definitions), Source::Held{lines, nullptr});
}

// Whether rows `a` and `b` of `relation` hold the same texts, and the hash
// of row `row`'s texts.
inline bool sameTexts(const Relation& relation, std::size_t a, std::size_t b) {
  Relation::Reader first(relation, a);
  return relation.sameTexts(first, b);
}
inline std::size_t hashTexts(const Relation& relation, std::size_t row) {
  Relation::Reader fields(relation, row);
  return relation.hashTexts(fields);
}

// The relation of such a block.
inline Relation relationOf(std::initializer_list<std::string_view> definitions,
                           std::string_view lines) {
  return Relation(blockOf(definitions, lines));
}

}  // namespace raeval::testing
