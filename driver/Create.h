#pragma once

#include <memory>
#include <string_view>

#include "driver/Expression.h"
#include "driver/ParseContext.h"

namespace raeval {

// Turns the text of one expression into a node: an operator when the text
// begins with its keyword, a relation name otherwise.
std::unique_ptr<Expression> create(std::string_view text, ParseContext& context);

}  // namespace raeval
