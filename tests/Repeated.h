#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace raeval::testing {

// `piece` written `times` times, with `separator` between them.
inline std::string repeated(std::string_view piece, std::size_t times,
                            std::string_view separator = "") {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) {
    out += i > 0 ? separator : "";
    out += piece;
  }
  return out;
}

}  // namespace raeval::testing
