#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace raeval {

// The name that `line` would be the header line of: its text before its
// first "(", when there is some. The lookup takes the first line after the
// query line whose name is the one looked for; HeaderScanner finds them
// so in a text read a piece at a time.
inline std::optional<std::string_view> headerNameIn(std::string_view line) {
  const std::size_t open = line.find('(');
  if (open == 0 || open == std::string_view::npos) {
    return std::nullopt;
  }
  return line.substr(0, open);
}

// Finds the header lines of the names looked for in a text read a piece at
// a time. A header line is a name at the start of a line directly followed
// by "(", and a name holds no "(": so only the first "(" of a line can end
// one. The name is the bytes between that "(" and the line feed before it,
// at most the longest name; for the first line of a piece they may begin
// in the piece before, whose last bytes are kept. Once a name is found, a
// later line that begins with it is its second header line.
class HeaderScanner {
 public:
  using Wanted = std::vector<std::pair<std::string, std::string_view>>;
  HeaderScanner(const Wanted& wanted, std::uint64_t blocksStart) : blocksStart(blocksStart) {
    for (const auto& [name, place] : wanted) {
      pending.insert(name);
      longest = std::max(longest, name.size());
    }
  }

  bool foundAll() const { return pending.empty(); }
  std::unordered_map<std::string, std::uint64_t>& headers() { return found; }

  // Looks at the lines of `piece`, read at `offset`; calls `second` with
  // the name, the first header's offset and the line's for a second one.
  template <class Second>
  void scan(std::string_view piece, std::uint64_t offset, Second second) {
    std::size_t open = std::string_view::npos;
    if (skipping) {
      const std::size_t feed = piece.find('\n');
      skipping = feed == std::string_view::npos;
      open = skipping ? open : piece.find('(', feed);
    } else {
      open = piece.find('(');
    }
    while (open != std::string_view::npos) {
      if (const std::optional<Line> line = lineBefore(piece, open, offset)) {
        note(*line, second);
      }
      // The rest of the line holds no header.
      const std::size_t end = piece.find('\n', open);
      skipping = end == std::string_view::npos;
      open = skipping ? end : piece.find('(', end);
    }
    const std::size_t back = longest + 1;
    carry += piece.substr(piece.size() - std::min(piece.size(), back));
    carry.erase(0, carry.size() - std::min(carry.size(), back));
  }

 private:
  // The text before a line's first "(" and where the line starts.
  struct Line {
    std::string name;
    std::uint64_t start;
  };
  // The line that the "(" at `open` of `piece` ends the name of: in this
  // piece, or else in the end of the one before. None when the text before
  // the "(" is longer than any name looked for.
  std::optional<Line> lineBefore(std::string_view piece, std::size_t open,
                                 std::uint64_t offset) const {
    if (const std::size_t feed = piece.substr(0, open).rfind('\n');
        feed != std::string_view::npos) {
      if (open - feed - 1 > longest) {
        return std::nullopt;
      }
      return Line{std::string(piece.substr(feed + 1, open - feed - 1)), offset + feed + 1};
    }
    const std::size_t feed = carry.rfind('\n');
    if (feed == std::string::npos || carry.size() - feed - 1 + open > longest) {
      return std::nullopt;
    }
    return Line{carry.substr(feed + 1) + std::string(piece.substr(0, open)),
                offset - (carry.size() - feed - 1)};
  }
  template <class Second>
  void note(const Line& line, Second second) {
    if (const auto wanted = pending.find(line.name);
        wanted != pending.end() && line.start >= blocksStart) {
      found.emplace(line.name, line.start);
      pending.erase(wanted);
    } else if (const auto first = found.find(line.name); first != found.end()) {
      second(line.name, first->second, line.start);
    }
  }

  std::uint64_t blocksStart;
  std::unordered_set<std::string_view> pending;  // names not found yet
  std::size_t longest = 0;
  std::unordered_map<std::string, std::uint64_t> found;
  // The last bytes of the piece before; the text's first line, too, is a
  // line that begins after a line feed.
  std::string carry = "\n";
  bool skipping = false;  // in the rest of a line whose first "(" was looked at
};

}  // namespace raeval
