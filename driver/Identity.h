#pragma once

#include <memory>
#include <string_view>

#include "driver/Expression.h"
#include "driver/ParseContext.h"

namespace raeval {

// A relation named in the query. Its block is found and checked while the
// query is parsed, so that a missing relation stops the run before anything
// is evaluated; the relation is the block's rows, under no name.
class Identity : public Expression {
 public:
  Identity(std::string_view name, ParseContext& context);
  Relation getRelation() const override { return Relation(block); }

 private:
  std::shared_ptr<const Block> block;
};

}  // namespace raeval
