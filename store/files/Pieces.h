#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "store/files/Source.h"
#include "store/table/Bytes.h"

namespace raeval {

// The text of a relation being written, gathered a piece at a time so that a large
// result is never held whole; a small piece touches few fresh pages, and
// writing it costs the same per byte. Appends are plain copies into the
// piece: a std::string's check its room and end its text at every one,
// which costs more than the copying of a field of a few bytes.
class Pieces {
 public:
  Pieces(const Pieces&) = delete;
  Pieces& operator=(const Pieces&) = delete;
  explicit Pieces(const Sink& sink) : sink(sink), piece(uninitialisedBytes(SIZE)) {}
  void append(std::string_view text) {
    // An empty field's view may have no bytes to point at, which memcpy
    // may not be given.
    if (text.empty()) {
      return;
    }
    if (text.size() > SIZE - used) {
      flush();
      if (text.size() > SIZE) {
        sink(text);
        return;
      }
    }
    std::memcpy(piece.get() + used, text.data(), text.size());
    used += text.size();
  }
  void append(char c) {
    if (used == SIZE) {
      flush();
    }
    piece[used++] = c;
  }
  void flush() {
    sink(std::string_view(piece.get(), used));
    used = 0;
  }

 private:
  static constexpr std::size_t SIZE = 16 * 1024;
  const Sink& sink;
  std::unique_ptr<char[]> piece;
  std::size_t used = 0;
};

}  // namespace raeval
