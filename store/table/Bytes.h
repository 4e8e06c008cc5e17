#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace raeval
