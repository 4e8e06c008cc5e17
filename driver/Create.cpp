#include "driver/Create.h"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/Identity.h"
#include "driver/Keywords.h"
#include "operators/Divide.h"
#include "operators/Intersect.h"
#include "operators/Join.h"
#include "operators/Product.h"
#include "operators/Project.h"
#include "operators/Rename.h"
#include "operators/Select.h"
#include "operators/UnionMinus.h"
#include "store/files/Database.h"
#include "store/messages/Diagnostics.h"
#include "store/table/Text.h"

namespace raeval {

namespace {

// An operator of the query language: its keyword, how its arguments
// divide, and how its node is made once its first operand is.
struct Operator {
  std::string_view word;
  Arguments (*split)(std::string_view arguments, const ParseContext& context);
  std::unique_ptr<Expression> (*make)(std::unique_ptr<Expression> operand,
                                      const Arguments& arguments, ParseContext& context);
};

template <class Node>
constexpr Operator operatorOf(std::string_view word) {
  return {word, &Node::split,
          [](std::unique_ptr<Expression> operand, const Arguments& arguments,
             ParseContext& context) -> std::unique_ptr<Expression> {
            return std::make_unique<Node>(std::move(operand), arguments, context);
          }};
}

// One row per operator: the six (CORE_OPERATORS), then those defined by
// them.
constexpr std::array<Operator, 9> operators{{
    operatorOf<Union>("union"),
    operatorOf<Minus>("minus"),
    operatorOf<Product>("product"),
    operatorOf<Project>("project"),
    operatorOf<Rename>("rename"),
    operatorOf<Select>("select"),
    operatorOf<Join>("join"),
    operatorOf<Intersect>("intersect"),
    operatorOf<Divide>("divide"),
}};
constexpr std::size_t CORE_OPERATORS = 6;

std::string operatorList() {
  std::string list;
  for (std::size_t i = 0; i < operators.size(); ++i) {
    list.append(i == 0 ? "" : i + 1 == operators.size() ? " and " : ", ").append(operators[i].word);
  }
  return list;
}

// Why a call whose head is no operator cannot be read, and what to do.
// `enclosing` is the operator whose first operand the call is, if any.
Error unknownOperator(std::string_view text, const ParseContext::Call& call,
                      const ParseContext& context, std::string_view enclosing) {
  if (call.head.empty()) {
    return Error("parentheses around an expression are not part of the query language; remove them",
                 call.opening);
  }
  if (context.isWholeLine(text) && looksLikeHeader(text)) {
    return Error("the first line must be the query; this line looks like the header of relation " +
                     quote(call.head),
                 call.head);
  }
  if (std::optional<Error> missing = missingParenthesis(call.head)) {
    return *std::move(missing);
  }
  if (isComparisonKeyword(call.head) || isConnectiveKeyword(call.head)) {
    const std::string what = std::string(call.head) + " is " +
                             (isComparisonKeyword(call.head) ? "a comparison" : "a connective");
    return Error(enclosing == "select"
                     ? what + "; select takes the expression first: select(E, F)"
                     : what +
                           ", not an operator: a condition belongs in select(E, F), after the "
                           "expression whose rows it selects",
                 call.head);
  }
  std::string message = "unknown operator " + quote(call.head) + "; ";
  std::vector<std::string> words;
  for (const Operator& op : operators) {
    if (equalIgnoringCase(op.word, call.head)) {
      return Error(message + "operators are lower case: " + std::string(op.word), call.head);
    }
    words.emplace_back(op.word);
  }
  if (const std::string suggestion = didYouMean(call.head, words); !suggestion.empty()) {
    return Error(message + suggestion.substr(2), call.head);
  }
  message += "the operators are " + operatorList();
  return Error(message, call.head);
}

// A text that is no call of an operator: a relation name, or a mistake.
// Kept out of create, whose stack frame each second operand of a nested
// union, minus or product pays for.
[[gnu::noinline]] std::unique_ptr<Expression> createLeaf(std::string_view text,
                                                         ParseContext& context,
                                                         std::string_view enclosing) {
  if (const std::optional<ParseContext::Call> call = context.call(text)) {
    throw unknownOperator(text, *call, context, enclosing);
  }
  return std::make_unique<Identity>(text, context);
}

}  // namespace

std::optional<Error> missingParenthesis(std::string_view text) {
  for (const Operator& op : operators) {
    if (text.starts_with(op.word) &&
        (text.size() == op.word.size() || !ParseContext::isWordCharacter(text[op.word.size()]))) {
      return Error("expected \"(\" after " + std::string(op.word), text.substr(op.word.size()));
    }
  }
  return std::nullopt;
}

std::vector<std::string_view> operatorKeywords() {
  return wordsOf(operators);
}

bool isOperatorKeyword(std::string_view word) {
  return findKeyword(operators, word) != nullptr;
}

bool beginsWithOperatorCall(std::string_view line) {
  line = trim(line);
  for (const Operator& op : operators) {
    if (line.starts_with(op.word) && trim(line.substr(op.word.size())).starts_with('(')) {
      return true;
    }
  }
  return false;
}

std::unique_ptr<Expression> create(std::string_view text, ParseContext& context) {
  // The calls down the chain of first operands, outermost first; each is
  // checked before the next, in the order a recursive reading would. Their
  // nodes are then made from the innermost out, so that a deep query costs
  // 40 bytes a level here rather than about 270 of stack: fresh pages, at 11
  // to 15 us each. A level keeps what its operator reads besides its
  // operand, so that no call is taken apart twice; the rest of its
  // arguments follows from the call's text and the level below.
  struct Level {
    const Operator* op;
    std::string_view call;  // trimmed, from the operator's name to its ")"
    std::string_view rest;  // the arguments after the first operand
  };
  std::vector<Level> levels;
  // What the selects above each product compare, outermost product first:
  // for the product and its second operand. Apart from the levels, which
  // a deep query has thousands of, and products few.
  std::vector<const ParseContext::ComparedAbove*> aboveProducts;
  ParseContext::Nesting nesting = context.nestExpressions();
  // A second operand of a product is under what is above the product.
  const ParseContext::ComparedAbove* above = context.comparedAbove();
  for (text = trim(text); const auto match = findCall(operators, text, context);) {
    nesting.enter(text);
    const Arguments arguments = match->first->split(match->second, context);
    const std::string_view word = match->first->word;
    levels.push_back({match->first, text, arguments.rest});
    if (word == "product") {
      aboveProducts.push_back(above);
    } else if (word == "select") {
      above = context.noteSelect(arguments.rest, above);
    } else if (word == "rename") {
      above = context.noteRename();
    } else if (word != "product") {
      above = nullptr;  // project, union and minus make rows of their own
    }
    text = arguments.operand;
  }
  std::unique_ptr<Expression> node =
      createLeaf(text, context, levels.empty() ? std::string_view() : levels.back().op->word);
  // `text` is the operand of the innermost call; each call is the operand of
  // the one above it.
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    const std::string_view call = level->call;
    // The arguments lie between the call's first "(" and its last ")":
    // the call was trimmed, and nothing follows its ")".
    const std::size_t opening = call.find('(');
    if (opening == std::string_view::npos || !call.ends_with(')')) {
      throw std::logic_error("a call does not end at its \")\"");
    }
    const Arguments arguments{call.substr(opening + 1, call.size() - opening - 2), text,
                              level->rest, call};
    const bool isProduct = level->op->word == "product";
    context.setComparedAbove(isProduct ? aboveProducts.back() : nullptr);
    if (isProduct) {
      aboveProducts.pop_back();
    }
    node = level->op->make(std::move(node), arguments, context);
    text = call;
    // The levels below are made; the operands still to read (the second
    // ones of union, minus and product) nest as deep as this level.
    nesting.leave();
  }
  return node;
}

std::variant<OperatorSet, std::string> operatorSetNamed(std::string_view list) {
  const std::string_view trimmed = trim(list);
  OperatorSet set{{}, std::string(trimmed)};
  for (std::size_t from = 0; from <= trimmed.size();) {
    const std::size_t comma = std::min(trimmed.find(',', from), trimmed.size());
    const std::string_view word = trim(trimmed.substr(from, comma - from));
    from = comma + 1;
    if (word == "all" || word == "core") {
      // The six, and with all the operators defined by them.
      for (std::size_t k = 0; k < operators.size(); ++k) {
        if (word == "all" || k < CORE_OPERATORS) {
          set.words.emplace(operators[k].word);
        }
      }
    } else if (isOperatorKeyword(word)) {
      set.words.emplace(word);
    } else {
      return "--operators takes core, all, or operators separated by commas (" + operatorList() +
             "), and " + quote(word) + " is none: --operators core,join";
    }
  }
  return set;
}

std::optional<Error> outsideOperators(const std::set<std::string>& used, const OperatorSet& set,
                                      std::string_view query) {
  for (const Operator& op : operators) {
    const std::string word(op.word);
    if (!used.contains(word) || set.words.contains(word)) {
      continue;
    }
    std::string allowed;
    for (const std::string& one : set.words) {
      allowed += (allowed.empty() ? "" : ", ") + one;
    }
    // Its first call: the word, then blanks and "(", not inside a name.
    std::size_t at = query.find(op.word);
    while (at != std::string_view::npos &&
           ((at > 0 && ParseContext::isWordCharacter(query[at - 1])) ||
            !trim(query.substr(at + op.word.size())).starts_with('('))) {
      at = query.find(op.word, at + 1);
    }
    return Error("the operator " + word + " is not among this course's operators (" + set.name +
                     ": " + allowed + "); write the query with those",
                 at == std::string_view::npos ? query : query.substr(at, op.word.size()));
  }
  return std::nullopt;
}

}  // namespace raeval
