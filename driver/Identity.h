#pragma once

#include <string_view>

#include "driver/Expression.h"
#include "driver/ParseContext.h"
#include "driver/Visitor.h"

namespace raeval {

// A relation named in the query. Parsing only asks the catalog for it, so
// that the blocks of all the names are read in one pass once the query is
// parsed; a name the catalog does not hold then stops the run before
// anything is evaluated. The relation is the catalog's, under no name.
class Identity : public Expression {
 public:
  Identity(std::string_view name, ParseContext& context);
  ExpressionKind kind() const override { return ExpressionKind::Relation; }
  void accept(ExpressionVisitor& visitor) const override { visitor.visit(*this); }
  const Expression* firstOperand() const override { return nullptr; }
  Relation apply(Relation&& /*none*/, EvaluationContext& context) const override;

  std::string_view relationName() const { return name; }
  std::unique_ptr<Expression>* firstOperandSlot() override { return nullptr; }

 private:
  std::string_view name;  // a view into the query line
  const Catalog& catalog;
};

// The error for a relation the catalog does not hold, named at `place` in
// `queryLine`, with the closest name the catalog holds, if one is close.
// Whether `queryLine` gives `name` to the result of a rename, as in
// rename(E, S(a, b)): a comma, the name and "(", blanks aside.
bool isRenameResult(std::string_view name, std::string_view queryLine);

Error missingRelation(std::string_view place, std::string_view queryLine, Catalog& catalog);

}  // namespace raeval
