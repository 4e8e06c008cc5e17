/*
 * Serves a text that is already in memory, copying a piece into the caller's buffer or handing out
 * a view together with the keeper that the text came with.
 */
#include "store/files/Source.h"

#include <algorithm>
#include <cstring>

namespace raeval {

std::size_t TextSource::read(std::uint64_t offset, char* buffer, std::size_t size) {
  if (offset >= text.size()) {
    return 0;
  }
  const std::size_t count = std::min<std::uint64_t>(size, text.size() - offset);
  std::memcpy(buffer, text.data() + offset, count);
  return count;
}

Source::Held TextSource::hold(std::uint64_t offset, std::size_t size) {
  if (offset >= text.size()) {
    return {};
  }
  return {text.substr(offset, size), keeper};
}

}  // namespace raeval
