#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace raeval::testing {

// Inputs of the query model of two kinds: bytes drawn evenly, and bytes of
// which about half are 20 modulo 21. The generator reads a byte of those as
// a product where it chooses an operator, and as the most rows of its range
// (6 or 20) where it chooses a relation's size, so that their queries reach
// the limits, which even bytes reach about once in a thousand inputs.
enum class Kind { EVEN, TOWARD_THE_LIMITS };

// The input of seed `seed`: 1024 bytes, more than nearly every database
// and query takes (past the end, every choice is the lowest).
inline std::vector<std::uint8_t> inputOf(Kind kind, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(1024);
  for (std::uint8_t& byte : bytes) {
    const std::uint32_t drawn = random();
    byte = static_cast<std::uint8_t>(kind == Kind::TOWARD_THE_LIMITS && drawn % 2 == 0
                                         ? 20 + 21 * (drawn / 2 % 12)
                                         : drawn >> 8);
  }
  return bytes;
}

}  // namespace raeval::testing
