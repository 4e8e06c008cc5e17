#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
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

// A course's set of operators: the operator keywords its queries may call
// (connectives and comparisons are never restricted), and how it was
// named, for messages.
struct OperatorSet {
  std::set<std::string> words;
  std::string name;
};

// The set that LIST names: "core" (the six), "all" (every operator), or
// operator keywords separated by commas. The usage error to report when
// it names something else.
std::variant<OperatorSet, std::string> operatorSetNamed(std::string_view list);

// The Error of a query that calls an operator outside `set`, `used` being
// the keywords it calls: at the first call of it in `query`.
std::optional<Error> outsideOperators(const std::set<std::string>& used, const OperatorSet& set,
                                      std::string_view query);

}  // namespace raeval
