#pragma once

#include <string_view>

#include "driver/Expression.h"
#include "driver/ParseContext.h"

namespace raeval {

// A relation named in the query. Parsing only asks the database for it, so
// that the blocks of all the names are read in one pass once the query is
// parsed; a name the database does not hold then stops the run before
// anything is evaluated. The relation is its block's rows, under no name.
class Identity : public Expression {
 public:
  Identity(std::string_view name, ParseContext& context);
  const Expression* firstOperand() const override { return nullptr; }
  Relation apply(Relation&& /*none*/) const override { return Relation(database.find(name)); }

 private:
  std::string_view name;  // a view into the query line
  const Database& database;
};

// The error for a relation the database does not hold, named at `place`,
// with the closest name the database holds, if one is close.
Error missingRelation(std::string_view place, Database& database);

}  // namespace raeval
