/*
 * Indexes the parentheses and commas of the query line once, then answers questions about pieces
 * of it by binary search. Each piece must be a view into that same line, because its address gives
 * the offset at which the index is searched. The call and split helpers build on those searches
 * and return smaller views, which can be handed back in the same way. The remaining methods
 * collect output, bound the nesting and note which terms the selects above a node compare.
 */
#include "driver/ParseContext.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "conditions/Comparison.h"
#include "store/messages/Error.h"
#include "store/table/Text.h"

namespace raeval {

// The search for product and join is plain text, so a relation called products sets holdsProduct
// as well; noteSelect and noteRename then merely keep entries.
ParseContext::ParseContext(Catalog& catalog, std::string_view queryLine, Limits limits,
                           std::string& output, Warnings& warnings)
    : catalog(catalog),
      line(queryLine),
      limits(limits),
      output(output),
      warnings(warnings),
      holdsProduct(queryLine.find("product") != std::string_view::npos ||
                   queryLine.find("join") != std::string_view::npos) {
  // The bound leaves room for the line's size itself in an Offset, which the loop below and the
  // end positions of pieces rely on.
  if (line.size() >= std::numeric_limits<Offset>::max()) {
    throw Error("the query line is longer than 4 GiB");
  }
  // Sized first: growing them by doubling would touch about twice the
  // pages, and a deep query has thousands of entries.
  const auto count = [&](char c) {
    return static_cast<std::size_t>(std::count(line.begin(), line.end(), c));
  };
  const std::size_t openings = count('(');
  commas.reserve(count(','));
  parentheses.reserve(openings);
  closings.reserve(count(')'));
  std::vector<Offset> open;  // positions in `parentheses` still waiting for their ")"
  open.reserve(openings);
  for (Offset i = 0; i < line.size(); ++i) {
    if (line[i] == ',') {
      // The number of parentheses still open is the comma's depth. In union(R, S) the comma is
      // stored as (1, 7).
      commas.emplace_back(static_cast<Offset>(open.size()), i);
    } else if (line[i] == '(') {
      open.push_back(static_cast<Offset>(parentheses.size()));
      // The 0 holds the place of the closing offset until the matching ")" is read; the check
      // after the loop ensures that none stays unfilled.
      parentheses.emplace_back(i, 0);
    } else if (line[i] == ')') {
      if (open.empty()) {
        throw Error("this \")\" has no matching \"(\"; remove it or add the \"(\" it closes",
                    line.substr(i, 1));
      }
      parentheses[open.back()].second = i;
      open.pop_back();
      closings.push_back(i);
    }
  }
  if (!open.empty()) {
    // The back of the stack is the "(" opened last among those left open, so that one is named.
    throw Error("this \"(\" is never closed; add the \")\" that closes it",
                line.substr(parentheses[open.back()].first, 1));
  }
  // They were collected by offset; sorting by depth first puts the commas of one depth side by
  // side, which the binary searches need.
  std::sort(commas.begin(), commas.end());
}

ParseContext::Offset ParseContext::offsetOf(std::string_view text) const {
  // Every text parsed is a piece of the line; anything else is a fault of
  // the caller, and answering for it would read outside the line.
  if (!isPartOf(text, line)) {
    throw std::logic_error("parsed text is not part of the query line");
  }
  return static_cast<Offset>(text.data() - line.data());
}

// Counts the "(" before the offset and takes away the ")" before it; a parenthesis at the offset
// itself is not counted. In union(R, S), offset 6 has one opened and none closed, so its depth is
// 1.
ParseContext::Offset ParseContext::depthAt(Offset offset) const {
  const auto opened =
      std::lower_bound(parentheses.begin(), parentheses.end(), std::pair(offset, Offset{0})) -
      parentheses.begin();
  const auto closed = std::lower_bound(closings.begin(), closings.end(), offset) - closings.begin();
  return static_cast<Offset>(opened - closed);
}

bool ParseContext::isWholeLine(std::string_view text) const {
  const std::string_view whole = trim(line);
  // Compares addresses, not characters, so an equal text elsewhere does not count as the whole
  // line.
  return text.data() == whole.data() && text.size() == whole.size();
}

std::optional<ParseContext::Call> ParseContext::call(std::string_view text) const {
  text = trim(text);
  // A plain loop: find_first_of searches its set of two for every byte.
  const auto parenthesis =
      std::find_if(text.begin(), text.end(), [](char c) { return c == '(' || c == ')'; });
  if (parenthesis == text.end()) {
    return std::nullopt;
  }
  const auto open = static_cast<std::size_t>(parenthesis - text.begin());
  const Offset start = offsetOf(text);
  const auto pair = std::lower_bound(parentheses.begin(), parentheses.end(),
                                     std::pair(static_cast<Offset>(start + open), Offset{0}));
  // Texts are cut at balanced places, so a piece begins with "(" before any
  // ")" and holds the ")" that matches it.
  if (pair == parentheses.end() || pair->first != start + open ||
      pair->second >= start + text.size()) {
    throw std::logic_error("parsed text is not balanced");
  }
  // For union(R, S) at the start of the line, open is 5 and close is 10, which gives the head
  // "union", the arguments "R, S" and an empty rest.
  const std::size_t close = pair->second - start;
  return Call{trim(text.substr(0, open)), text.substr(open, 1),
              text.substr(open + 1, close - open - 1), text.substr(close + 1)};
}

void ParseContext::expectNothingAfter(const Call& call) {
  if (const std::string_view after = trim(call.after); !after.empty()) {
    throw Error("unexpected text after the \")\" that closes " + std::string(call.head) +
                    "(...); remove it, or check the parentheses",
                after);
  }
}

std::size_t ParseContext::topLevelComma(std::string_view text) const {
  return firstTopLevelCommas(text).first;
}

// Works on balanced pieces: any parenthesis inside raises the depth, so commas at the depth of the
// piece's start are its top-level ones. For "R, S" in union(R, S) the result is 1 and npos.
std::pair<std::size_t, std::size_t> ParseContext::firstTopLevelCommas(std::string_view text) const {
  const Offset start = offsetOf(text);
  const Offset depth = depthAt(start);
  // The commas of one depth lie together in offset order, so the second
  // one of `text`, if any, follows the first.
  auto next = std::lower_bound(commas.begin(), commas.end(), std::pair(depth, start));
  const auto offsetInText = [&]() -> std::size_t {
    if (next == commas.end() || next->first != depth || next->second >= start + text.size()) {
      return std::string_view::npos;
    }
    // Steps past the comma it returns, so a second call looks at the following one.
    return next++->second - start;
  };
  const std::size_t first = offsetInText();
  return {first, first == std::string_view::npos ? first : offsetInText()};
}

std::size_t ParseContext::topLevelCommas(std::string_view text) const {
  const Offset start = offsetOf(text);
  const Offset depth = depthAt(start);
  const auto first = std::lower_bound(commas.begin(), commas.end(), std::pair(depth, start));
  const auto end = std::lower_bound(commas.begin(), commas.end(),
                                    std::pair(depth, static_cast<Offset>(start + text.size())));
  return static_cast<std::size_t>(end - first);
}

std::pair<std::string_view, std::string_view> ParseContext::splitInTwo(
    std::string_view text, std::string_view keyword, std::string_view requirement) const {
  text = trim(text);
  const auto [first, second] = firstTopLevelCommas(text);
  if (first == std::string_view::npos || second != std::string_view::npos) {
    // One more than the commas is the number of pieces found: "R, S, T" has two commas and is
    // reported as 3.
    const std::string message = std::string(keyword) + " " + std::string(requirement) + " (found " +
                                std::to_string(topLevelCommas(text) + 1) + ")";
    // Without a comma the error covers all the arguments; with too many it starts at the second
    // comma, where the surplus begins.
    throw Error(message, first == std::string_view::npos ? text : text.substr(second));
  }
  return {trim(text.substr(0, first)), trim(text.substr(first + 1))};
}

std::pair<std::string_view, std::string_view> ParseContext::splitAtFirst(
    std::string_view text, std::string_view keyword, std::string_view requirement) const {
  text = trim(text);
  const std::size_t comma = topLevelComma(text);
  if (comma == std::string_view::npos) {
    throw Error(std::string(keyword) + " " + std::string(requirement), text);
  }
  return {trim(text.substr(0, comma)), text.substr(comma + 1)};
}

void ParseContext::print(std::string_view text) {
  output.append(text);
  output += '\n';
}

void ParseContext::Nesting::enter(std::string_view where) {
  // Tested before either counter changes, so a throw leaves both in step and the destructor takes
  // back exactly the levels this object added.
  if (depth == MAX_NESTING) {
    throw Error("the query nests deeper than " + std::to_string(MAX_NESTING) + " levels", where);
  }
  ++depth;
  ++levels;
}

const ParseContext::ComparedAbove* ParseContext::noteSelect(std::string_view condition,
                                                            const ComparedAbove* next) {
  // Only a product reads them: a deep query of selects alone keeps none.
  if (!holdsProduct) {
    return nullptr;
  }
  // A deque does not move its elements when it grows at the end, so the pointers returned here and
  // those stored in next stay valid.
  ComparedAbove& noted = selectsAbove.emplace_back(ComparedAbove{{}, next});
  // Each "(" after a comparison keyword opens a comparison of two terms.
  for (std::size_t at = condition.find('('); at != std::string_view::npos;
       at = condition.find('(', at + 1)) {
    std::size_t end = at;
    // Walks back from the "(" over blanks and then over the word before them. In AND(LT(a, 3),
    // LTE(b, c)) the word AND is passed over, and the pairs a, 3 and b, c are noted.
    while (end > 0 && condition[end - 1] == ' ') {
      --end;
    }
    std::size_t begin = end;
    while (begin > 0 && isWordCharacter(condition[begin - 1])) {
      --begin;
    }
    if (!isComparisonKeyword(condition.substr(begin, end - begin))) {
      continue;
    }
    // The text runs on to the end of the condition, but call looks only at its first "(" and the
    // match of that, so what follows does no harm. A "(" is known to be there, so the result is
    // never empty.
    const std::string_view arguments = call(condition.substr(begin))->arguments;
    const std::size_t comma = arguments.find(',');
    // Only arguments with exactly one comma give a pair of terms; others are skipped here without
    // an error.
    if (comma != std::string_view::npos &&
        arguments.find(',', comma + 1) == std::string_view::npos) {
      noted.terms.emplace_back(trim(arguments.substr(0, comma)), trim(arguments.substr(comma + 1)));
    }
  }
  return &noted;
}

const ParseContext::ComparedAbove* ParseContext::noteRename() {
  if (!holdsProduct) {
    return nullptr;
  }
  // With no next entry the chain ends at the rename, so a reader following it sees none of the
  // selects further up.
  return &selectsAbove.emplace_back(ComparedAbove{{}, nullptr, true});
}

}  // namespace raeval
