#pragma once

#include <cstdint>
#include <string_view>

#include "store/files/Source.h"

namespace raeval {

// The copy of the database that begins the result file, written a piece at
// a time as the database is read: each line ended by a line feed ("\r\n"
// becomes "\n"; a carriage return alone stays).
class CopySink {
 public:
  explicit CopySink(const Sink& write) : write(write) {}

  // Copies `piece`, the next bytes read; `last` when no more follow.
  void copy(std::string_view piece, bool last) {
    copied += piece.size();
    // A carriage return that ends a piece is held back: the next piece may
    // begin with the line feed that makes it part of a line end.
    if (heldReturn && !piece.starts_with('\n')) {
      write("\r");
    }
    heldReturn = piece.ends_with('\r');
    if (!piece.empty()) {
      lastByte = piece.back();
      piece.remove_suffix(heldReturn ? 1 : 0);
    }
    std::size_t start = 0;
    for (std::size_t pair = piece.find("\r\n"); pair != std::string_view::npos;
         pair = piece.find("\r\n", start)) {
      write(piece.substr(start, pair - start));
      start = pair + 1;
    }
    write(piece.substr(start));
    if (last && heldReturn) {
      write("\r");
      heldReturn = false;
    }
  }

  // How many bytes of the database were copied.
  std::uint64_t bytesRead() const { return copied; }
  // Whether the copy ended with a line feed.
  bool endsLine() const { return lastByte == '\n'; }

 private:
  const Sink& write;
  std::uint64_t copied = 0;
  char lastByte = '\n';
  bool heldReturn = false;  // a "\r" that ended a piece, not yet written
};

}  // namespace raeval
