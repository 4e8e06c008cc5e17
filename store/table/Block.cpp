#include "store/table/Block.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "store/messages/Error.h"
#include "store/table/Bytes.h"
#include "store/table/Text.h"

namespace raeval {

namespace {

// Calls `found` with the offset just past each line feed of `text`. By
// memchr, which reads the text by the vector register.
template <class Found>
void forEachLineEnd(std::string_view text, Found found) {
  if (text.empty()) {
    return;  // its data may be null, which memchr must not be given
  }
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* at = begin;
       (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at))));
       ++at) {
    found(static_cast<std::uint32_t>(at + 1 - begin));
  }
}

}  // namespace

Block::Block(Columns columns, Source::Held lines, std::vector<bool> fullLines)
    : columns(std::move(columns)), lines(std::move(lines)), fullLines(std::move(fullLines)) {
  const std::string_view text = this->lines.text;
  if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
    throw Error("a relation's data lines hold more than 4 GiB");
  }
  // The lines are counted first, so that the index is allocated once:
  // growing it by doubling would touch twice its size in fresh pages. The
  // loader has counted them already.
  std::size_t count = this->fullLines.size();
  if (count == 0) {
    forEachLineEnd(text, [&](std::uint32_t) { ++count; });
  }
  starts.reserve(count + 2);
  starts.push_back(0);
  forEachLineEnd(text, [&](std::uint32_t after) { starts.push_back(after); });
  if (starts.back() != text.size()) {
    starts.push_back(static_cast<std::uint32_t>(text.size()));
  }
}

namespace {

// Where the text after the `count`-th comma from `at` on begins; none when
// [at, end) holds fewer. A byte loop rather than memchr: most fields are a
// few bytes long.
std::optional<const char*> afterCommas(const char* at, const char* end, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    at = std::find(at, end, ',');
    if (at == end) {
      return std::nullopt;
    }
    ++at;
  }
  return at;
}

// How many bytes of `word` are commas: their high bits, summed into the
// top byte.
unsigned commasIn(std::uint64_t word) {
  return static_cast<unsigned>((((bytesEqual(word, ',') >> 7) * LOW_BITS) >> 56));
}

// As afterCommas, for a count that may be large (writing columns 25 to 49
// of a line skips 24 commas): eight bytes at a time while they hold fewer
// commas than are left to skip, at a third of the instructions of the byte
// loop.
std::optional<const char*> afterManyCommas(const char* at, const char* end, std::size_t count) {
  constexpr std::ptrdiff_t WORD = sizeof(std::uint64_t);
  while (count > 1 && end - at >= WORD) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, WORD);
    const unsigned commas = commasIn(word);
    if (commas >= count) {
      break;
    }
    count -= commas;
    at += WORD;
  }
  return afterCommas(at, end, count);
}

}  // namespace

std::string_view Block::field(std::size_t line, std::size_t column) const {
  // One field alone: the commas before it are skipped, the fields before it
  // not cut (a sort keys its rows by one column after another). The line
  // is not trimmed first: the blanks around it are those before its first
  // field and after its last, which trimming the field removes.
  const std::string_view text = lineText(line);
  const char* const end = text.data() + text.size();
  const std::optional<const char*> start = afterCommas(text.data(), end, column);
  if (!start) {
    return {};
  }
  const char* const stop = std::find(*start, end, ',');
  return trim(std::string_view(*start, static_cast<std::size_t>(stop - *start)));
}

std::optional<std::string_view> Block::fieldsAsWritten(std::size_t line, std::size_t first,
                                                       std::size_t count) const {
  const std::string_view text = lineText(line);
  // Most rows written are all the fields of a line, and the loader has
  // counted its commas.
  if (first == 0 && count == getM() && line < fullLines.size()) {
    return fullLines[line] && !holdsByte(text, ' ') ? std::optional(text) : std::nullopt;
  }
  const char* const end = text.data() + text.size();
  const std::optional<const char*> start = afterManyCommas(text.data(), end, first);
  if (!start) {
    return std::nullopt;
  }
  const std::optional<const char*> last = afterManyCommas(*start, end, count - 1);
  if (!last) {
    return std::nullopt;
  }
  const std::string_view fields(*start,
                                static_cast<std::size_t>(std::find(*last, end, ',') - *start));
  if (holdsByte(fields, ' ')) {
    return std::nullopt;
  }
  return fields;
}

std::shared_ptr<const std::vector<std::int64_t>> Block::numbersOf(std::size_t column) const {
  if (numbers.empty()) {
    numbers.resize(getM());
  }
  Numbers& known = numbers[column];
  if (++known.scans < 2) {
    return nullptr;
  }
  if (known.values == nullptr) {
    auto values = std::make_shared<std::vector<std::int64_t>>();
    values->reserve(getN());
    for (std::size_t line = 0; line < getN(); ++line) {
      values->push_back(toInteger(field(line, column)));
    }
    known.values = std::move(values);
  }
  return known.values;
}

std::string_view Block::Cursor::cutByMasks(std::size_t column) {
  // Each comma is the lowest bit left; a field is trimmed only when a blank
  // stands in it, and most lines hold none. Worked on in locals: the
  // compiler would otherwise store the members back at every field.
  const std::size_t size = text.size();
  std::size_t at = next;
  std::size_t count = found;
  std::uint64_t commas = masks.commas;
  std::uint64_t blanks = masks.blanks;
  while (count <= column && at <= size) {
    while (commas == 0 && masked < size) {
      const LineMasks more = masksAt(text, masked);
      commas |= more.commas << masked;
      blanks |= more.blanks << masked;
      masked += 16;
    }
    const std::size_t end = commas != 0 ? static_cast<std::size_t>(std::countr_zero(commas)) : size;
    commas &= commas - 1;
    std::size_t first = at;
    std::size_t last = end;
    if (blanks != 0 && (blanks & bitsBelow(end) & ~bitsBelow(at)) != 0) {
      const std::string_view field = trim(text.substr(at, end - at));
      first = static_cast<std::size_t>(field.data() - text.data());
      last = first + field.size();
    }
    starts[count] = static_cast<std::uint32_t>(first);
    ends[count] = static_cast<std::uint32_t>(last);
    at = end + 1;
    ++count;
  }
  next = at;
  found = count;
  masks = {commas, blanks};
  return column < found ? foundField(column) : std::string_view();
}

std::string_view Block::Cursor::cutByBytes(std::size_t column) {
  // A byte loop rather than memchr: most fields are a few bytes long.
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  while (found <= column && next <= text.size()) {
    const char* const first = begin + next;
    const char* last = first;
    while (last != end && *last != ',') {
      ++last;
    }
    const std::string_view field = trim({first, static_cast<std::size_t>(last - first)});
    starts[found] = static_cast<std::uint32_t>(field.data() - begin);
    ends[found] = static_cast<std::uint32_t>(field.data() + field.size() - begin);
    next = static_cast<std::size_t>(last - begin) + 1;
    ++found;
  }
  return column < found ? foundField(column) : std::string_view();
}

std::string_view Block::Cursor::fieldPastArrays(std::size_t column) {
  if (pastColumn == 0 || column < pastColumn) {
    (*this)[FIELDS - 1];
    pastColumn = FIELDS;
    pastStart = next;  // past the text when the line has no more fields
  }
  // Cut as field() cuts.
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (; pastColumn < column && pastStart <= text.size(); ++pastColumn) {
    pastStart = static_cast<std::size_t>(std::find(begin + pastStart, end, ',') - begin) + 1;
  }
  if (pastStart > text.size()) {
    return {};
  }
  const char* const stop = std::find(begin + pastStart, end, ',');
  return trim(
      std::string_view(begin + pastStart, static_cast<std::size_t>(stop - begin) - pastStart));
}

}  // namespace raeval
