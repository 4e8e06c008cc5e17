#include "store/files/DataLines.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "store/table/Bytes.h"
#include "store/table/Text.h"

namespace raeval {

namespace {

// What 16 bytes of a line hold, bit i for byte i.
struct Masks {
  std::uint32_t commas = 0;
  std::uint32_t digits = 0;
  std::uint32_t zeros = 0;  // "0"
  std::uint32_t minuses = 0;
  std::uint32_t rare = 0;  // "(" or a tab, which few data lines hold
};

// The masks of 16 bytes, eight at a time: where the processor has no
// vector instructions, and as the reference the vector way is tested
// against.
Masks masksByWords(const char* bytes) {
  const auto gather = [](std::uint64_t high) {
    return static_cast<std::uint32_t>(gatherHighBits(high));
  };
  Masks masks;
  for (unsigned i = 0; i < 2; ++i) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + 8 * i, 8);
    masks.commas |= gather(bytesEqual(word, ',')) << (8 * i);
    masks.digits |= gather(digitBytes(word)) << (8 * i);
    masks.zeros |= gather(bytesEqual(word, '0')) << (8 * i);
    masks.minuses |= gather(bytesEqual(word, '-')) << (8 * i);
    masks.rare |= gather(bytesEqual(word, '(') | bytesEqual(word, '\t')) << (8 * i);
  }
  return masks;
}

#if defined(__SSE2__)
// The same with SSE2, which every x86-64 processor has: a fifth of the
// instructions.
Masks masksByVector(const char* bytes) {
  const auto bits = [](__m128i set) { return static_cast<std::uint32_t>(_mm_movemask_epi8(set)); };
  const auto equal = [&](__m128i x, char c) { return bits(_mm_cmpeq_epi8(x, _mm_set1_epi8(c))); };
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i fromZero = _mm_sub_epi8(x, _mm_set1_epi8('0'));
  return {equal(x, ','), bits(_mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero)),
          equal(x, '0'), equal(x, '-'),
          bits(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('(')),
                            _mm_cmpeq_epi8(x, _mm_set1_epi8('\t'))))};
}
#else
Masks masksByVector(const char* bytes) {
  return masksByWords(bytes);
}
#endif

constexpr std::size_t BLOCK = SIXTEEN;
constexpr std::size_t PIECE = 64;

// The masks of 64 bytes of a line, bit i for byte i; fewer at the end of the
// line, which is never read past.
struct PieceMasks {
  std::uint64_t commas = 0;
  std::uint64_t digits = 0;
  std::uint64_t zeros = 0;
  std::uint64_t minuses = 0;
  std::uint32_t rare = 0;
};

// The masks of the last bytes of `line`, from `at` on, fewer than 16: read
// as the last 16 bytes of the line, those before `at` dropped, or copied
// when the line is shorter.
template <Masks (*masksOf)(const char*)>
Masks lastMasks(std::string_view line, std::size_t at) {
  const std::size_t held = line.size() - at;
  auto [masks, dropped] = testSixteen(line, at, masksOf);
  const std::uint32_t inLine = (std::uint32_t{1} << held) - 1;
  for (std::uint32_t* mask :
       {&masks.commas, &masks.digits, &masks.zeros, &masks.minuses, &masks.rare}) {
    *mask = (*mask >> dropped) & inLine;
  }
  return masks;
}

template <Masks (*masksOf)(const char*)>
PieceMasks pieceAt(std::string_view line, std::size_t at) {
  PieceMasks piece;
  const auto add = [&](std::size_t block, const Masks& masks) {
    piece.commas |= std::uint64_t{masks.commas} << (BLOCK * block);
    piece.digits |= std::uint64_t{masks.digits} << (BLOCK * block);
    piece.zeros |= std::uint64_t{masks.zeros} << (BLOCK * block);
    piece.minuses |= std::uint64_t{masks.minuses} << (BLOCK * block);
    piece.rare |= masks.rare;
  };
  for (std::size_t block = 0; block < PIECE / BLOCK && at + BLOCK * block < line.size(); ++block) {
    const std::size_t from = at + BLOCK * block;
    add(block,
        from + BLOCK <= line.size() ? masksOf(line.data() + from) : lastMasks<masksOf>(line, from));
  }
  return piece;
}

// How many bits of `bits` are set: std::popcount is a call where the
// processor is not known to count them.
constexpr unsigned bitsSet(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555;
  bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
  bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0f;
  return static_cast<unsigned>((bits * LOW_BITS) >> 56);
}

// Bit i of the result is the exclusive or of bits 0 to i of `bits`.
constexpr std::uint64_t prefixXor(std::uint64_t bits) {
  for (unsigned shift = 1; shift < 64; shift *= 2) {
    bits ^= bits << shift;
  }
  return bits;
}

// The first field of an int column in `line` that is no plain whole
// number, read field by field; the careful way, for the lines whose masks
// show a place where there may be one.
std::optional<std::string_view> firstUnplainInt(std::string_view line, std::uint64_t intColumns) {
  for (std::size_t start = 0; intColumns != 0 && start <= line.size(); intColumns >>= 1) {
    const std::size_t end = std::min(line.find(',', start), line.size());
    if (const std::string_view field = trim(line.substr(start, end - start));
        (intColumns & 1) != 0 && !isPlainWholeNumber(field)) {
      return field;
    }
    start = end + 1;
  }
  return std::nullopt;
}

// A field of an int column is no plain whole number only where it holds a
// byte that is no digit (but a "-" before its first digit, not "0"), begins
// with "0" followed by a digit, or is empty.
// Those places are found for all the fields of 64 bytes at once: the
// commas where a field of one kind (int or char) is followed by one of the
// other kind are picked out, and an exclusive or over them marks every
// byte of an int field. Only a line with such a place is then read field
// by field ("-7" and " 7" are plain): a block of well-formed data costs a
// few instructions a byte and a comma.
template <Masks (*masksOf)(const char*)>
LineCounts countsWith(std::string_view line, std::uint64_t intColumns) {
  LineCounts counts;
  std::uint32_t rare = 0;
  std::uint64_t suspects = 0;
  bool startsField = true;  // the byte before the piece is a comma, or there is none
  for (std::size_t at = 0; at < line.size(); at += PIECE) {
    const PieceMasks masks = pieceAt<masksOf>(line, at);
    rare |= masks.rare;
    const std::size_t field = counts.fields - 1;  // the one the piece begins in
    const unsigned commaCount = bitsSet(masks.commas);
    counts.fields += commaCount;
    const std::uint64_t columns = field < 64 ? intColumns >> field : 0;
    if (columns == 0) {
      continue;
    }
    // Bit j: the kind of field j + 1 of the piece differs from that of
    // field j. Where every comma of the piece changes the kind (int and char
    // columns in turn), or none does, they need not be picked one by one.
    const std::uint64_t ofCommas =
        commaCount >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << commaCount) - 1;
    std::uint64_t changes = (columns ^ (columns >> 1)) & ofCommas;
    std::uint64_t toggles = 0;
    if (changes == ofCommas) {
      toggles = masks.commas;
    } else {
      for (std::uint64_t commas = masks.commas; changes != 0; changes >>= 1) {
        const std::uint64_t comma = commas & (~commas + 1);
        toggles |= comma & (std::uint64_t{0} - (changes & 1));
        commas ^= comma;
      }
    }
    const std::uint64_t inInt = prefixXor(toggles) ^ (std::uint64_t{0} - (columns & 1));
    const std::size_t held = std::min(PIECE, line.size() - at);
    const std::uint64_t inLine = held == PIECE ? ~std::uint64_t{0} : (std::uint64_t{1} << held) - 1;
    const std::uint64_t starts = (masks.commas << 1) | (startsField ? 1 : 0);
    // Whether the next byte is a digit, or one other than "0"; unknown for
    // the last byte of the piece, which is then suspect.
    const std::uint64_t beforeDigit = (masks.digits >> 1) | (std::uint64_t{1} << 63);
    const std::uint64_t beforeOneToNine = ((masks.digits & ~masks.zeros) >> 1);
    const std::uint64_t signs = masks.minuses & starts & beforeOneToNine;
    // A comma's own bit tells the kind of the field after it.
    suspects |= (~(masks.digits | masks.commas | signs) & inLine & inInt) |
                (masks.commas & starts & (inInt ^ toggles)) |
                (masks.zeros & starts & beforeDigit & inInt);
    startsField = ((masks.commas >> 63) & 1) != 0;
  }
  const std::size_t last = counts.fields - 1;
  const bool lastIsInt = last < 64 && ((intColumns >> last) & 1) != 0;
  if (suspects != 0 || (lastIsInt && line.ends_with(','))) {
    counts.unplainInt = firstUnplainInt(line, intColumns);
  }
  if (rare != 0) {
    counts.parenthesis = line.find('(') != std::string_view::npos;
    counts.tab = line.find('\t') != std::string_view::npos;
  }
  return counts;
}

}  // namespace

LineCounts countsOf(std::string_view line, std::uint64_t intColumns) {
  return countsWith<masksByVector>(line, intColumns);
}

LineCounts countsByWords(std::string_view line, std::uint64_t intColumns) {
  return countsWith<masksByWords>(line, intColumns);
}

bool looksLikeHeader(std::string_view line) {
  line = trim(line);
  const std::size_t open = line.find('(');
  if (open == 0 || open == std::string_view::npos || !line.ends_with(')') ||
      line.substr(0, open).find_first_of(" ,)") != std::string_view::npos) {
    return false;
  }
  // Every definition a name, a blank and a word: "sid int", "name char(20)".
  const std::string_view inside = line.substr(open + 1, line.size() - open - 2);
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

// What raeval makes of `field`, an int field that is no plain whole number.
std::string unplainIntText(std::string_view field) {
  const std::string number = std::to_string(toInteger(field));
  const std::string_view digits =
      field.starts_with('-') || field.starts_with('+') ? field.substr(1) : field;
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

void DataLineChecks::Suspects::add(std::size_t row, std::string_view what) {
  if (lines++ == 0) {
    first = row;
    shown = what;
  }
}

DataLineChecks::DataLineChecks(const Columns& columns) : width(columns.size()) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].getType() != INT_TYPE) {
      continue;
    }
    if (i < 64) {
      intColumns |= std::uint64_t{1} << i;
    } else {
      intColumnsPastMask.push_back(i);
    }
  }
}

std::optional<std::string_view> DataLineChecks::unplainIntPastMask(std::string_view line) const {
  std::size_t start = 0;
  std::size_t field = 0;
  for (const std::size_t column : intColumnsPastMask) {
    for (; field < column && start <= line.size(); ++field) {
      start = std::min(line.find(',', start), line.size()) + 1;
    }
    if (start > line.size()) {
      break;  // the line has fewer fields
    }
    const std::size_t end = std::min(line.find(',', start), line.size());
    if (const std::string_view text = trim(line.substr(start, end - start));
        !isPlainWholeNumber(text)) {
      return text;
    }
  }
  return std::nullopt;
}

void DataLineChecks::check(std::string_view line, std::size_t row, const LineCounts& counts) {
  if (line.front() == ' ' && isBlank(line)) {
    blank.add(row);
    return;
  }
  if (counts.fields == 1 && width > 1) {
    if (const std::size_t other = line.find_first_of("\t;"); other != std::string_view::npos) {
      splitOther.add(row, line.substr(other, 1));
      return;
    }
  }
  const bool header = counts.parenthesis && looksLikeHeader(line);
  if (counts.fields > width && !header) {
    surplus.add(row);
  } else if (counts.fields < width && !header) {
    fewer.add(row);
  }
  if (counts.tab) {
    tabs.add(row);
  }
  if (header) {
    headerLike.add(row);
  } else if (const std::optional<std::string_view> field = unplainIntIn(line, counts)) {
    unplainInt.add(row, *field);
  }
}

void DataLineChecks::checkAfterEnd(std::string_view line, std::size_t row) {
  // A line between blocks may hold anything: it reads like a row only when
  // it holds the relation's number of fields, those of int columns plain,
  // and could be no header line (a "(" after its first character). Any
  // text would read like a row of one char column.
  const std::size_t open = line.find('(');
  if (line.empty() || (open != 0 && open != std::string_view::npos) ||
      (width == 1 && intColumns == 0)) {
    return;
  }
  if (const LineCounts counts = countsOf(line, intColumns);
      counts.fields == width && !unplainIntIn(line, counts)) {
    afterEnd.add(row);
  }
}

void DataLineChecks::report(std::string_view name, Warnings& warnings,
                            const std::function<std::size_t()>& headerLine) const {
  // Each kind found, with what follows its line number: ": what was
  // found", or " does something". Told in the order of their first lines.
  struct Found {
    const Suspects* suspects;
    WarningKind kind;
    std::string what;
  };
  std::vector<Found> found;
  const auto add = [&](WarningKind kind, const Suspects& suspects, std::string what) {
    if (suspects.first) {
      found.push_back({&suspects, kind, std::move(what)});
    }
  };
  const std::string columnCount = "the relation's " + counted(width, "column");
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
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return *a.suspects->first < *b.suspects->first;
  });
  const std::size_t header = found.empty() ? 0 : headerLine();
  for (const Found& f : found) {
    const std::size_t more = f.suspects->lines - 1;
    warnings.add(f.kind, "relation " + quote(name) + ", line " +
                             std::to_string(header + 1 + *f.suspects->first) +
                             (more > 0 ? " and " + std::to_string(more) + " more" : "") + f.what);
  }
}

}  // namespace raeval
