#include "driver/ParseContext.h"

#include <algorithm>
#include <functional>

#include "store/Error.h"
#include "store/Text.h"

namespace raeval {

ParseContext::ParseContext(Database& database, std::string_view queryLine, std::string& output)
    : database(database), line(queryLine), output(output) {
  depthBefore.reserve(line.size() + 1);
  int depth = 0;
  depthBefore.push_back(depth);
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ',') {
      commas.emplace_back(depth, i);
    } else if (line[i] == '(') {
      ++depth;
    } else if (line[i] == ')') {
      --depth;
    }
    depthBefore.push_back(depth);
  }
  std::sort(commas.begin(), commas.end());
}

std::size_t ParseContext::offsetOf(std::string_view text) const {
  // Every text parsed is a piece of the line; anything else is a fault of
  // the caller, and answering for it would read outside the line.
  const std::less_equal<const char*> before;
  if (!before(line.data(), text.data()) ||
      !before(text.data() + text.size(), line.data() + line.size())) {
    throw std::logic_error("parsed text is not part of the query line");
  }
  return static_cast<std::size_t>(text.data() - line.data());
}

std::size_t ParseContext::topLevelComma(std::string_view text) const {
  const std::size_t start = offsetOf(text);
  const auto next =
      std::lower_bound(commas.begin(), commas.end(), std::pair(depthBefore[start], start));
  if (next == commas.end() || next->first != depthBefore[start] ||
      next->second >= start + text.size()) {
    return std::string_view::npos;
  }
  return next->second - start;
}

std::pair<std::string_view, std::string_view> ParseContext::splitInTwo(
    std::string_view text, const std::string& problem) const {
  const auto [first, rest] = splitAtFirst(text, problem);
  // The first comma is at depth 0, so depths from `rest` on are the same.
  if (const std::size_t extra = topLevelComma(rest); extra != std::string_view::npos) {
    throw Error(problem, rest.substr(extra));
  }
  return {first, trim(rest)};
}

std::pair<std::string_view, std::string_view> ParseContext::splitAtFirst(
    std::string_view text, const std::string& problem) const {
  text = trim(text);
  const std::size_t comma = topLevelComma(text);
  if (comma == std::string_view::npos) {
    throw Error(problem, text);
  }
  return {trim(text.substr(0, comma)), text.substr(comma + 1)};
}

void ParseContext::print(std::string_view text) {
  output.append(text);
  output += '\n';
}

ParseContext::Level::Level(int& depth, std::string_view where) : depth(depth) {
  if (depth == MAX_NESTING) {
    throw Error("the query nests deeper than " + std::to_string(MAX_NESTING) + " levels", where);
  }
  ++depth;
}

}  // namespace raeval
