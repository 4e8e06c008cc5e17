/*
 * Collects warnings and turns errors and warnings into the text shown to the user. Both public
 * describe functions hand their parts to one shared formatter, which adds an excerpt of the query
 * line with carets when the place lies inside that line. The excerpt passes through printable,
 * which swaps byte for byte, so the carets stay aligned. The remaining functions build fragments
 * of messages: suggestions for a misspelt name, counts and quoted lists.
 */
#include "store/Diagnostics.h"

#include <algorithm>
#include <functional>
#include <numeric>

#include "store/Text.h"

namespace raeval {

void Warnings::add(WarningKind kind, std::string message, std::optional<std::string_view> where) {
  // With a place, a repeat is the same kind at the same address and length, whatever the message
  // says; equal text elsewhere in the query still warns. Without a place the message itself is the
  // key, copied here so that it can be moved below.
  const bool isNew = where ? seen.emplace(kind, where->data(), where->size(), std::string()).second
                           : seen.emplace(kind, nullptr, 0, message).second;
  if (isNew) {
    warnings.push_back({kind, std::move(message), where});
  }
}

namespace {

constexpr std::size_t EXCERPT_WIDTH = 80;

std::string excerpt(std::string_view line, std::size_t offset, std::size_t length) {
  std::size_t begin = 0;
  // A quarter of the window stays in front of the place. For a line of 200 bytes and offset 100,
  // begin is min(80, 120) = 80 and the carets are indented by 3 + 100 - 80 = 23; at offset 190
  // begin stops at 120, so the window stays full.
  if (line.size() > EXCERPT_WIDTH && offset > EXCERPT_WIDTH / 4) {
    begin = std::min(offset - EXCERPT_WIDTH / 4, line.size() - EXCERPT_WIDTH);
  }
  const std::size_t end = std::min(line.size(), begin + EXCERPT_WIDTH);
  const std::string before = begin > 0 ? "..." : "";
  const std::string after = end < line.size() ? "..." : "";
  // Carets stop at the edge of the window, but one is shown even for an empty place or one at the
  // end of the line.
  const std::size_t carets =
      std::max<std::size_t>(1, std::min(length, end - std::min(end, offset)));
  return "  " + before + printable(line.substr(begin, end - begin)) + after + "\n  " +
         std::string(before.size() + offset - begin, ' ') + std::string(carets, '^') + "\n";
}

std::string describe(std::string_view label, std::string_view message,
                     const std::optional<std::string_view>& where, std::string_view queryLine) {
  std::string text = "raeval: ";
  text.append(label).append(": ").append(message).append("\n");
  // The place may point into other text than the query line. std::less_equal orders unrelated
  // pointers too, which the built-in operator does not promise.
  const std::less_equal<const char*> before;
  if (where && before(queryLine.data(), where->data()) &&
      before(where->data() + where->size(), queryLine.data() + queryLine.size())) {
    text += excerpt(queryLine, static_cast<std::size_t>(where->data() - queryLine.data()),
                    where->size());
  }
  return text;
}

// Suggestions are for names, which are short: longer texts get none but
// those equal ignoring case, so no input makes the search slow.
constexpr std::size_t LONGEST_SUGGESTED = 64;

// How many edits still make two names close: none for one or two
// characters (any other name would do), more as names grow.
std::size_t allowedEdits(std::size_t length) {
  return length < 3 ? 0 : length < 6 ? 1 : length < 10 ? 2 : 3;
}

// Levenshtein distance in two rows: previous[j] is the distance from the first i - 1 characters of
// a to the first j of b. The swap leaves the finished row in previous, hence the return.
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> previous(b.size() + 1);
  std::vector<std::size_t> current(b.size() + 1);
  std::iota(previous.begin(), previous.end(), 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, change});
    }
    std::swap(previous, current);
  }
  return previous[b.size()];
}

}  // namespace

std::string printable(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      c = ' ';
    } else if (byte < 0x20 || byte == 0x7f) {
      c = '?';
    }
  }
  return shown;
}

std::string describe(const Error& error, std::string_view queryLine) {
  return describe("error", error.what(), error.where(), queryLine);
}

std::string describe(const Warning& warning, std::string_view queryLine) {
  return describe("warning", warning.message, warning.where, queryLine);
}

std::string didYouMean(std::string_view name, const std::vector<std::string>& candidates) {
  const std::string* best = nullptr;
  for (const std::string& candidate : candidates) {
    if (candidate != name && equalIgnoringCase(candidate, name)) {
      best = &candidate;
      break;
    }
  }
  if (best == nullptr && name.size() <= LONGEST_SUGGESTED) {
    // Starting one above the limit lets one strict comparison enforce it and keep the earliest of
    // equally close candidates. "studnt" has 6 characters, so the start is 3 and "student", at
    // distance 1, is taken.
    std::size_t bestDistance = allowedEdits(name.size()) + 1;
    for (const std::string& candidate : candidates) {
      // The distance is at least the difference in length, so hopeless candidates, however long,
      // are skipped without computing it.
      const std::size_t gap =
          std::max(candidate.size(), name.size()) - std::min(candidate.size(), name.size());
      if (candidate == name || gap >= bestDistance) {
        continue;
      }
      if (const std::size_t distance = editDistance(name, candidate); distance < bestDistance) {
        best = &candidate;
        bestDistance = distance;
      }
    }
  }
  return best == nullptr ? "" : "; did you mean " + quote(*best) + "?";
}

std::string counted(std::size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

std::string quotedList(const std::vector<std::string>& texts) {
  std::string list;
  for (const std::string& text : texts) {
    list.append(list.empty() ? "" : ", ").append(quote(text));
  }
  return list;
}

}  // namespace raeval
