#pragma once

#include <memory>
#include <string_view>

#include "driver/Expression.h"
#include "driver/ParseContext.h"

namespace raeval {

// A relation named in the query. Its block is found and checked while the
// query is parsed, so that a missing relation stops the run before anything
// is evaluated; the relation itself is read from the block, under no name,
// each time the node is evaluated, so the tree holds no copy of it.
class Identity : public Expression {
 public:
  Identity(std::string_view name, ParseContext& context);
  Relation getRelation() const override { return block->read(); }

 private:
  const Block* block;
};

}  // namespace raeval
