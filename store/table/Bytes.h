#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace raeval {

// `size` bytes left uninitialised, so that only the pages written to are
// touched: std::make_unique_for_overwrite, which not every standard library
// has yet (libc++ 14 does not).
inline std::unique_ptr<char[]> uninitialisedBytes(std::size_t size) {
  return std::unique_ptr<char[]>(new char[size]);
}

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

// Gathers the high bits of a word's bytes, as the tests above give them,
// into eight bits, byte i to bit i.
constexpr std::uint64_t gatherHighBits(std::uint64_t high) {
  return ((high >> 7) * 0x0102040810204080) >> 56;
}

// `test` of the 16 bytes of `line` from `at` on, tested at once, and how
// many bits of its result to shift out, never reading past the line: where
// fewer than 16 remain, `test` reads the line's last 16 (some of them
// before `at`), or, in a line shorter than 16, a copy of the rest padded
// with zeros. Each way calls `test` itself, so that the usual one, 16
// bytes in place, compiles to a plain read.
inline constexpr std::size_t SIXTEEN = 16;
template <class Test>
auto testSixteen(std::string_view line, std::size_t at, Test test) {
  struct Tested {
    decltype(test(line.data())) result;
    unsigned dropped;
  };
  const std::size_t size = line.size();
  if (at + SIXTEEN <= size) {
    return Tested{test(line.data() + at), 0};
  }
  if (size >= SIXTEEN) {
    return Tested{test(line.data() + size - SIXTEEN), static_cast<unsigned>(SIXTEEN - (size - at))};
  }
  char copy[SIXTEEN] = {};
  if (size > at) {
    std::memcpy(copy, line.data() + at, size - at);
  }
  return Tested{test(copy), 0};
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
  LineMasks masks;
  for (unsigned i = 0; i < 2; ++i) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + 8 * i, 8);
    masks.commas |= gatherHighBits(bytesEqual(word, ',')) << (8 * i);
    masks.blanks |= gatherHighBits(bytesEqual(word, ' ')) << (8 * i);
  }
  return masks;
#endif
}

}  // namespace detail

// The masks of the bytes of `line` from `at` on, at most 16, bit 0 for
// byte `at`.
inline LineMasks masksAt(std::string_view line, std::size_t at) {
  const auto [masks, dropped] = testSixteen(line, at, detail::masksOf16);
  return {masks.commas >> dropped, masks.blanks >> dropped};
}

// The bits below bit `n`, n up to 64.
constexpr std::uint64_t bitsBelow(std::size_t n) {
  return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

}  // namespace raeval
