#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace raeval {

// Where the database text comes from: read by position, a piece at a time,
// so that a large database file is never held in memory as a whole. Fresh
// memory is far dearer than reading a file twice from the page cache.
class Source {
 public:
  virtual ~Source() = default;
  // Copies up to `size` bytes from `offset` on into `buffer` and returns how
  // many it copied: fewer than `size` only at the end of the text.
  virtual std::size_t read(std::uint64_t offset, char* buffer, std::size_t size) = 0;
};

// A database text that is already in memory.
class TextSource : public Source {
 public:
  explicit TextSource(std::string_view text) : text(text) {}
  std::size_t read(std::uint64_t offset, char* buffer, std::size_t size) override;

 private:
  std::string_view text;
};

// Where the result text goes, a piece at a time.
using Sink = std::function<void(std::string_view)>;

}  // namespace raeval
