#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace raeval {

// Tests on the eight bytes of a word at once: the loader and the field
// reader look at many bytes, and a word at a time takes a fraction of the
// instructions of a byte at a time. A result has the high
// bit of each byte set where the byte passes, and no other bit.

inline constexpr std::uint64_t LOW_BITS = 0x0101010101010101;
inline constexpr std::uint64_t HIGH_BITS = 0x8080808080808080;
inline constexpr std::uint64_t LOW_SEVEN = 0x7f7f7f7f7f7f7f7f;

// The bytes equal to `c`. Exact for every byte: the high bit of
// ((x & 0x7f..) + 0x7f..) | x is set where x has a byte other than zero,
// and no carry crosses from one byte to the next.
constexpr std::uint64_t bytesEqual(std::uint64_t word, char c) {
  const std::uint64_t x = word ^ (LOW_BITS * static_cast<unsigned char>(c));
  return ~(((x & LOW_SEVEN) + LOW_SEVEN) | x) & HIGH_BITS;
}

// The bytes that are decimal digits: the low seven bits of a byte plus
// 0x50 reach the high bit from "0" (0x30) on, plus 0x46 from ":" (0x3a) on,
// without a carry into the next byte; bytes with the high bit set are none.
constexpr std::uint64_t digitBytes(std::uint64_t word) {
  const std::uint64_t low = word & LOW_SEVEN;
  const std::uint64_t fromZero = low + LOW_BITS * (0x80 - '0');
  const std::uint64_t pastNine = low + LOW_BITS * (0x80 - ':');
  return fromZero & ~pastNine & ~word & HIGH_BITS;
}

// Where the commas and the blanks of a short line stand, bit i for byte i:
// a line's fields are then found from the bits alone, where finding them a
// byte at a time takes four instructions a byte, and a select, a sort or a
// write reads a field of every row.
struct LineMasks {
  static constexpr std::size_t MAX_SIZE = 64;
  std::uint64_t commas = 0;
  std::uint64_t blanks = 0;
};

namespace detail {

// The masks of the 16 bytes at `bytes`.
inline LineMasks masksOf16(const char* bytes) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const auto equal = [&](char c) {
    return static_cast<std::uint64_t>(
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(c)))));
  };
  return {equal(','), equal(' ')};
#else
  // Gathers the high bits of a word's bytes into eight bits, byte i to bit i.
  const auto gather = [](std::uint64_t high) { return ((high >> 7) * 0x0102040810204080) >> 56; };
  LineMasks masks;
  for (unsigned i = 0; i < 2; ++i) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + 8 * i, 8);
    masks.commas |= gather(bytesEqual(word, ',')) << (8 * i);
    masks.blanks |= gather(bytesEqual(word, ' ')) << (8 * i);
  }
  return masks;
#endif
}

}  // namespace detail

// The masks of the bytes of `line` from `at` on, at most 16, bit 0 for
// byte `at`; never read past the line: when fewer than 16 remain, the
// line's last 16 bytes are read (those before `at` dropped), or the rest is
// copied when the line is shorter.
inline LineMasks masksAt(std::string_view line, std::size_t at) {
  constexpr std::size_t BLOCK = 16;
  const std::size_t size = line.size();
  if (at + BLOCK <= size) {
    return detail::masksOf16(line.data() + at);
  }
  if (size >= BLOCK) {
    const std::size_t dropped = BLOCK - (size - at);
    const LineMasks last = detail::masksOf16(line.data() + size - BLOCK);
    return {last.commas >> dropped, last.blanks >> dropped};
  }
  char block[BLOCK] = {};
  if (size > at) {
    std::memcpy(block, line.data() + at, size - at);
  }
  return detail::masksOf16(block);
}

// The bits below bit `n`, n up to 64.
constexpr std::uint64_t bitsBelow(std::size_t n) {
  return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

}  // namespace raeval
