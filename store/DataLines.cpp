/*
 * Gathers signs of mistaken input in a relation's data lines and words them as warnings, without
 * changing or refusing a line. The counts of countsOf go into check for each line of the block,
 * and checkAfterEnd looks at lines past its end. Both file what they find in one Suspects per
 * kind, which report, called last, turns into at most one warning each.
 */
#include "store/DataLines.h"

#include <algorithm>

#include "store/Limits.h"
#include "store/Text.h"

namespace raeval {

LineCounts countsOf(std::string_view line) {
  // Pieces of at most 255 bytes let the comma count take a byte a lane, 32
  // lanes a step.
  constexpr std::size_t PIECE = 255;
  LineCounts counts;
  unsigned char parenthesis = 0;
  unsigned char tab = 0;
  for (std::size_t start = 0; start < line.size(); start += PIECE) {
    unsigned char commas = 0;
    for (const char c : line.substr(start, PIECE)) {
      commas += static_cast<unsigned char>(c == ',');
      parenthesis |= static_cast<unsigned char>(c == '(');
      tab |= static_cast<unsigned char>(c == '\t');
    }
    // A piece made up of commas brings the byte to 255, its largest value, so it is emptied here
    // before the next piece could wrap it.
    counts.fields += commas;
  }
  counts.parenthesis = parenthesis != 0;
  counts.tab = tab != 0;
  return counts;
}

bool looksLikeHeader(std::string_view line) {
  line = trim(line);
  const std::size_t open = line.find('(');
  // The name must be non-empty and free of blanks, commas and ")", which rules out a data line
  // such as "3,Ann (day shift)".
  if (open == 0 || open == std::string_view::npos || !line.ends_with(')') ||
      line.substr(0, open).find_first_of(" ,)") != std::string_view::npos) {
    return false;
  }
  // Every definition a name, a blank and a word: "sid int", "name char(20)".
  const std::string_view inside = line.substr(open + 1, line.size() - open - 2);
  // The bound is <= so that an empty last definition is still looked at: "R()" and "R(a int,)"
  // both fail. After the final definition, start is inside.size() + 1 and the loop ends.
  for (std::size_t start = 0; start <= inside.size();) {
    const std::size_t comma = std::min(inside.find(',', start), inside.size());
    const std::string_view definition = trim(inside.substr(start, comma - start));
    const std::size_t blank = definition.find(' ');
    if (blank == 0 || blank == std::string_view::npos) {
      return false;
    }
    const std::string_view type = trim(definition.substr(blank));
    if (type.empty() ||
        !((type[0] >= 'a' && type[0] <= 'z') || (type[0] >= 'A' && type[0] <= 'Z'))) {
      return false;
    }
    start = comma + 1;
  }
  return true;
}

namespace {

// The first field of an int column (bit i of `intColumns` for column i) in
// `line` that is not a plain whole number; none when there is none. Fields
// the line lacks are not looked for: missing fields have a warning of
// their own.
std::optional<std::string_view> firstUnplainInt(std::string_view line, std::uint64_t intColumns) {
  const char* at = line.data();
  const char* const end = at + line.size();
  // The mask moves along with the fields, and the scan stops once no int column is left. For
  // "7,x,y" with only column 1 an int, the mask is 2: "7" is skipped, the mask becomes 1 and "x"
  // is tested.
  for (; intColumns != 0; intColumns >>= 1) {
    const char* const comma = std::find(at, end, ',');
    if ((intColumns & 1) != 0) {
      if (const std::string_view field = trim(std::string_view(at, comma - at));
          !isPlainWholeNumber(field)) {
        return field;
      }
    }
    if (comma == end) {
      break;
    }
    at = comma + 1;
  }
  return std::nullopt;
}

// What raeval makes of `field`, an int field that is no plain whole number.
std::string unplainIntText(std::string_view field) {
  const std::string number = std::to_string(toInteger(field));
  const std::string_view digits =
      field.starts_with('-') || field.starts_with('+') ? field.substr(1) : field;
  // Decides whether the message ends by naming the number the field never equals: "007" gets
  // "never "7"", while "abc", ordered as 0, gets no such ending. The empty test matters because
  // report calls this even when no int field was recorded.
  const bool readsAsNumber = !digits.empty() && digits[0] >= '0' && digits[0] <= '9';
  return ": the int field " + quote(field) +
         " is no plain whole number: it is ordered as the number " + number +
         ", as atoi reads it, but equals only the text " + quote(field) +
         (readsAsNumber ? ", never " + quote(number) : std::string());
}

bool isBlank(std::string_view line) {
  return !line.empty() && line.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

void DataLineChecks::Suspects::add(std::uint64_t offset, std::string_view what) {
  // Later lines are just counted, so first is the earliest offset as long as lines are handed over
  // in file order.
  if (lines++ == 0) {
    first = offset;
    shown = what;
  }
}

DataLineChecks::DataLineChecks(const Columns& columns) : columns(columns) {
  static_assert(MAX_COLUMN <= 64, "int columns are bits of one 64-bit mask");
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].getType() == INT_TYPE) {
      // The one is 64 bits wide because shifting a plain int by 32 or more is undefined. Int
      // columns 0 and 2 give the mask 5.
      intColumns |= std::uint64_t{1} << i;
    }
  }
}

// The line must not be empty, since front() is read at once, and counts must be those of this same
// line. A line of blanks or one split by another separator is filed under that kind alone; any
// other line can land in several.
void DataLineChecks::check(std::string_view line, std::uint64_t offset, const LineCounts& counts) {
  if (line.front() == ' ' && isBlank(line)) {
    blank.add(offset);
    return;
  }
  // Returning here keeps "1;2;3" under three columns from also being reported for missing fields
  // or a bad int field, which follow from the wrong separator.
  if (counts.fields == 1 && columns.size() > 1) {
    if (const std::size_t other = line.find_first_of("\t;"); other != std::string_view::npos) {
      splitOther.add(offset, line.substr(other, 1));
      return;
    }
  }
  // The parenthesis flag spares most lines the header test. A header-like line is not reported for
  // missing or int fields, but is still reported for surplus ones.
  const bool header = counts.parenthesis && looksLikeHeader(line);
  if (counts.fields > columns.size()) {
    surplus.add(offset);
  } else if (counts.fields < columns.size() && !header) {
    fewer.add(offset);
  }
  if (counts.tab) {
    tabs.add(offset);
  }
  if (header) {
    headerLike.add(offset);
  } else if (const std::optional<std::string_view> field = firstUnplainInt(line, intColumns)) {
    unplainInt.add(offset, *field);
  }
}

void DataLineChecks::checkAfterEnd(std::string_view line, std::uint64_t offset) {
  // Headers are left out because the next relation's header rightly follows an empty line.
  if (!line.empty() && !looksLikeHeader(line) && countsOf(line).fields == columns.size()) {
    afterEnd.add(offset);
  }
}

void DataLineChecks::report(std::string_view name, Warnings& warnings,
                            const std::function<std::size_t(std::uint64_t)>& lineNumberAt) const {
  // Each kind found, with what follows its line number: ": what was
  // found", or " does something". Told in the order of their first lines.
  struct Found {
    const Suspects* suspects;
    WarningKind kind;
    std::string what;
  };
  std::vector<Found> found;
  const auto add = [&](WarningKind kind, const Suspects& suspects, std::string what) {
    // Kinds without a line are dropped here, so the sort and the loop below can dereference first.
    if (suspects.first) {
      found.push_back({&suspects, kind, std::move(what)});
    }
  };
  const std::string columnCount = "the relation's " + counted(columns.size(), "column");
  add(WarningKind::SurplusFields, surplus,
      ": more fields than " + columnCount + "; the extra fields are dropped");
  add(WarningKind::FewerFields, fewer,
      ": fewer fields than " + columnCount + "; the missing fields are read as empty");
  add(WarningKind::Separator, splitOther,
      ": no comma, but " + std::string(splitOther.shown == "\t" ? "a tab" : "\";\"") +
          " between what look like fields; the whole line is read as the first field: fields "
          "are separated by commas");
  add(WarningKind::Separator, tabs,
      ": a field holds a tab (U+0009), which is part of its text: only blanks around a field "
      "are removed, so \"<tab>ann\" never equals \"ann\"");
  add(WarningKind::BlankLine, blank,
      ": a line of blanks only is a row of empty fields; a block ends only at an empty line");
  add(WarningKind::IntField, unplainInt, unplainIntText(unplainInt.shown));
  add(WarningKind::HeaderLikeLine, headerLike,
      " looks like the header of another relation, but is read as a row of " + quote(name) +
          ": a block ends at an empty line");
  add(WarningKind::AfterBlock, afterEnd,
      " follows the empty line that ends the block and reads like a row of it, but is no part "
      "of it; remove the empty line if it belongs to the relation");
  // Stable, so kinds that share a first line stay in the order of the add calls above.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return *a.suspects->first < *b.suspects->first;
  });
  for (const Found& f : found) {
    const std::size_t more = f.suspects->lines - 1;
    warnings.add(f.kind, "relation " + quote(name) + ", line " +
                             std::to_string(lineNumberAt(*f.suspects->first)) +
                             (more > 0 ? " and " + std::to_string(more) + " more" : "") + f.what);
  }
}

}  // namespace raeval
