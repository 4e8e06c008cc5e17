/*
 * Builds the texts that go with errors and warnings: the message line, an excerpt of the query
 * line with carets, and suggestions for misspelt names. The public describe functions hand label,
 * message and place to one shared function, which adds the excerpt when the place lies in the
 * query line. UTF-8 is decoded in one spot, characterAt, behind both utf8SizeAt and
 * unseenCharacters. A place is located by its address, so the query line passed in must be the
 * very text that the places were cut from, not a copy.
 */
#include "store/messages/Diagnostics.h"

#include <algorithm>
#include <functional>
#include <numeric>

#include "store/table/Text.h"

namespace raeval {

void Warnings::add(WarningKind kind, std::string message, std::optional<std::string_view> where) {
  // With a place, a second warning of the same kind there is dropped even when its message
  // differs: the first one stays.
  const bool isNew = where ? seen.emplace(kind, where->data(), where->size(), std::string()).second
                           : seen.emplace(kind, nullptr, 0, message).second;
  if (isNew) {
    // The message may be moved from here because the set has made its own copy above.
    warnings.push_back({kind, std::move(message), where});
  }
}

std::size_t columnsOf(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // Bytes of the form 10xxxxxx continue a character and are not counted: a minus sign, e2 88 92,
    // is one column.
    return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  }));
}

namespace {

constexpr std::size_t EXCERPT_WIDTH = 80;

std::string excerpt(std::string_view line, std::size_t offset, std::size_t length) {
  std::size_t begin = 0;
  // Both tests also keep the subtractions below from wrapping. The place gets a quarter of the
  // width as context before it: in a line of 200 bytes, offset 100 shows bytes 80 to 160, and
  // offset 150 shows 120 to 200, since the excerpt is not moved past the line's end.
  if (line.size() > EXCERPT_WIDTH && offset > EXCERPT_WIDTH / 4) {
    begin = std::min(offset - EXCERPT_WIDTH / 4, line.size() - EXCERPT_WIDTH);
  }
  const std::size_t end = std::min(line.size(), begin + EXCERPT_WIDTH);
  const std::string before = begin > 0 ? "..." : "";
  const std::string after = end < line.size() ? "..." : "";
  // The marked part stops at the excerpt's end; a place that begins there leaves 0, not a wrapped
  // difference.
  const std::size_t marked = std::min(length, end - std::min(end, offset));
  // At least one caret, so that an empty place, such as a missing name, still shows.
  const std::size_t carets =
      std::max<std::size_t>(1, columnsOf(line.substr(std::min(offset, end), marked)));
  // The caret line is indented by columns, not bytes, and by the leading dots. It can be measured
  // on the raw line because printable replaces byte for byte.
  return "  " + before + printable(line.substr(begin, end - begin)) + after + "\n  " +
         std::string(before.size() + columnsOf(line.substr(begin, offset - begin)), ' ') +
         std::string(carets, '^') + "\n";
}

std::string describe(std::string_view label, std::string_view message,
                     const std::optional<std::string_view>& where, std::string_view queryLine) {
  std::string text = "raeval: ";
  text.append(label).append(": ").append(message);
  if (!where || !isPartOf(*where, queryLine)) {
    return text + "\n";
  }
  if (const std::string unseen = unseenCharacters(*where); !unseen.empty()) {
    // A message that ends in a suggestion already closes with a question mark, so a new sentence
    // follows it instead of a semicolon.
    text += (text.ends_with('?') ? " The marked text holds " : "; the marked text holds ") + unseen;
  }
  return text + "\n" +
         excerpt(queryLine, static_cast<std::size_t>(where->data() - queryLine.data()),
                 where->size());
}

// Suggestions are for names, which are short: longer texts get none but
// those equal ignoring case, so no input makes the search slow.
constexpr std::size_t LONGEST_SUGGESTED = 64;

// How many edits still make two names close: none for one or two
// characters (any other name would do), more as names grow.
std::size_t allowedEdits(std::size_t length) {
  return length < 3 ? 0 : length < 6 ? 1 : length < 10 ? 2 : 3;
}

// Counts insertions, deletions and changes of one byte, keeping two rows of the usual table
// instead of all. Salors and Sailors are 1 apart; two neighbours swapped cost 2.
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> previous(b.size() + 1);
  std::vector<std::size_t> current(b.size() + 1);
  // Row 0: from an empty text, the first j bytes of `b` take j insertions.
  std::iota(previous.begin(), previous.end(), 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, change});
    }
    std::swap(previous, current);
  }
  // The swap has left the last finished row in `previous`; for an empty `a` it is still row 0.
  return previous[b.size()];
}

// A character of a text, as UTF-8 reads it: its code point, and how many
// bytes it takes. A byte that begins no well-formed sequence (a byte that
// cannot lead, a sequence cut short, a longer form than needed, a
// surrogate, a point past U+10FFFF) is a character of its own, its code
// point the byte's value plus NOT_UTF8, so that it is told apart from every
// real one.
struct Character {
  char32_t point;
  std::size_t size;
};
constexpr char32_t NOT_UTF8 = 0x200000;

Character characterAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  // Read before any length check, so `at` must be less than the text's size. utf8SizeAt passes
  // this condition on to its callers.
  const unsigned char lead = byte(0);
  // The leads c0 and c1 could only spell ASCII in two bytes, and f5 upwards would pass U+10FFFF,
  // so both fall to 0.
  const std::size_t size = lead < 0x80                   ? 1
                           : lead >= 0xc2 && lead < 0xe0 ? 2
                           : lead >= 0xe0 && lead < 0xf0 ? 3
                           : lead >= 0xf0 && lead < 0xf5 ? 4
                                                         : 0;
  if (size == 0 || at + size > text.size()) {
    // A size of 1 lets a caller step past the bad byte and try the next one.
    return {NOT_UTF8 + lead, 1};
  }
  // The shift leaves the lead's payload bits, 0x0f for three bytes. For e2 88 92 the point goes
  // from 2 to 0x88 to 0x2212.
  char32_t point = size == 1 ? lead : lead & (0x7f >> size);
  for (std::size_t i = 1; i < size; ++i) {
    if ((byte(i) & 0xc0) != 0x80) {
      return {NOT_UTF8 + lead, 1};
    }
    point = (point << 6) | (byte(i) & 0x3f);
  }
  constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < SMALLEST[size] || (point >= 0xd800 && point < 0xe000) || point > 0x10ffff) {
    return {NOT_UTF8 + lead, 1};
  }
  return {point, size};
}

}  // namespace

std::size_t utf8SizeAt(std::string_view text, std::size_t at) {
  const Character c = characterAt(text, at);
  return c.point >= NOT_UTF8 ? 0 : c.size;
}

namespace {

// "U+00A0", "U+2212".
std::string codePoint(char32_t point) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string digits;
  // Runs on to four digits at least, so 9 gives U+0009 and 0 gives U+0000.
  for (; point != 0 || digits.size() < 4; point >>= 4) {
    digits.insert(digits.begin(), hex[point & 0xf]);
  }
  return "U+" + digits;
}

// How a character that a reader may miss or mistake is named; empty for
// the printable ASCII characters, which are what they look like.
std::string nameOf(char32_t point, std::string_view bytes) {
  if (point >= NOT_UTF8) {
    // Taking off four characters drops "U+" and the two leading zeros: U+00A0 leaves A0.
    return "the byte 0x" + codePoint(point - NOT_UTF8).substr(4) + ", which is not UTF-8";
  }
  if (point >= 0x20 && point < 0x7f) {
    return "";
  }
  struct Known {
    char32_t point;
    std::string_view name;
  };
  static constexpr Known known[] = {
      {0x09, "a tab"},
      {0x0d, "a carriage return"},
      {0xa0, "a no-break space"},
      {0xad, "a soft hyphen"},
      {0x200b, "a zero-width space"},
      {0x2013, "an en dash"},
      {0x2014, "an em dash"},
      {0x2018, "a curly quote \u2018"},
      {0x2019, "a curly quote \u2019"},
      {0x201c, "a curly double quote \u201c"},
      {0x201d, "a curly double quote \u201d"},
      {0x2212, "a minus sign \u2212"},
      {0xfeff, "a zero-width no-break space"},
  };
  const std::string point16 = codePoint(point);
  // Looked up before the ranges below, or a tab would be called just a control character.
  for (const Known& k : known) {
    if (k.point == point) {
      return std::string(k.name) + " (" + point16 + ")";
    }
  }
  if (point < 0x20 || (point >= 0x7f && point < 0xa0)) {
    return "a control character (" + point16 + ")";
  }
  return "the non-ASCII character \"" + std::string(bytes) + "\" (" + point16 + ")";
}

}  // namespace

std::string unseenCharacters(std::string_view text) {
  // A few are enough to tell what is wrong; a long text of them is data.
  constexpr std::size_t MOST_NAMED = 3;
  std::vector<char32_t> named;
  std::string list;
  std::size_t more = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Character c = characterAt(text, at);
    const std::string name = nameOf(c.point, text.substr(at, c.size));
    at += c.size;
    if (name.empty() || std::find(named.begin(), named.end(), c.point) != named.end()) {
      continue;
    }
    named.push_back(c.point);
    // Characters past the limit are still remembered, so a repeated one is counted once. Five
    // different ones give three names and "2 more such characters".
    if (named.size() > MOST_NAMED) {
      ++more;
      continue;
    }
    list.append(list.empty() ? "" : ", ").append(name);
  }
  if (more > 0) {
    list += " and " + counted(more, "more such character");
  }
  return list;
}

// Keeps the length in bytes, on which excerpt relies; bytes from 0x80 up pass unchanged.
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

std::string describeAll(const Warnings& warnings, std::string_view queryLine) {
  std::string text;
  for (const Warning& warning : warnings.all()) {
    text += describe(warning, queryLine);
  }
  return text;
}

std::string didYouMean(std::string_view name, const std::vector<std::string>& candidates) {
  const std::string* best = nullptr;
  for (const std::string& candidate : candidates) {
    // A name that differs in case alone wins at once, whatever its length.
    if (candidate != name && equalIgnoringCase(candidate, name)) {
      best = &candidate;
      break;
    }
  }
  if (best == nullptr && name.size() <= LONGEST_SUGGESTED) {
    // One more than allowed, so that the strict comparisons accept the allowed distance. For a
    // name of one or two bytes this is 1, which no different candidate can beat.
    std::size_t bestDistance = allowedEdits(name.size()) + 1;
    for (const std::string& candidate : candidates) {
      // The difference in length is the least the distance can be, so hopeless candidates are
      // skipped before the costly table. Among equals the earliest stays.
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

// The plural is a bare "s", so the noun must form it that way; zero takes it too, as in "0 rows".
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
