#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "driver/Expression.h"
#include "driver/ParseContext.h"
#include "store/messages/Error.h"

namespace raeval {

// Turns the text of one expression into a node: an operator when the text
// begins with its keyword, a relation name otherwise.
std::unique_ptr<Expression> create(std::string_view text, ParseContext& context);

// When `text` begins with an operator followed by a blank or a sign, not
// "(" ("select R, ..."), the error that says the "(" is missing; none
// otherwise ("products" is a name).
std::optional<Error> missingParenthesis(std::string_view text);

// Whether `word` is an operator's keyword: select, project, ...
bool isOperatorKeyword(std::string_view word);
// The operators' keywords, for completion.
std::vector<std::string_view> operatorKeywords();

// Whether a line begins as a query does: an operator, optional blanks and
// "(". Meant for the lines around the query line.
bool beginsWithOperatorCall(std::string_view line);

}  // namespace raeval
