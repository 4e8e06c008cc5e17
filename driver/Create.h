#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "driver/Expression.h"
#include "driver/ParseContext.h"

namespace raeval {

// Turns the text of one expression into a node: an operator when the text
// begins with its keyword, a relation name otherwise.
std::unique_ptr<Expression> create(std::string_view text, ParseContext& context);

// The operator that `text` begins with when a blank or a sign, not "(",
// follows it ("select R, ..."); none otherwise ("products" is a name).
std::optional<std::string_view> operatorAtStart(std::string_view text);

}  // namespace raeval
