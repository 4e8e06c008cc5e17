#pragma once

#include <memory>
#include <string_view>

#include "driver/Expression.h"
#include "driver/ParseContext.h"

namespace raeval {

// A relation named in the query. It is loaded while the query is parsed, so
// that a missing relation stops the run before anything is evaluated.
class Identity : public Expression {
 public:
  Identity(std::string_view name, ParseContext& context);

  // A copy of the loaded relation, under no name.
  Relation getRelation() const override { return Relation(*relation); }

 private:
  std::unique_ptr<const Relation> relation;
};

}  // namespace raeval
