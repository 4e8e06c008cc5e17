#pragma once

#include <string>

#include "conditions/Condition.h"
#include "driver/Expression.h"

namespace raeval {

// A tree written back as query text, in one canonical form: keywords as
// the language spells them, ", " between arguments, no other blanks; a
// term, a name or an unknown comparison as written. Parsing the text gives
// a tree that prints the same and evaluates to the same result, so two
// queries written differently are the same query when their texts are.
std::string printQuery(const Expression& root);
std::string printCondition(const Condition& condition);

}  // namespace raeval
