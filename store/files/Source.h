#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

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

  // The `size` bytes from `offset` on, held in memory for as long as the
  // result lives: where they already lie (a file mapped into memory, a text
  // in memory), so that holding them copies nothing. Fewer bytes only at
  // the end of the text.
  struct Held {
    std::string_view text;
    std::shared_ptr<const void> keeper;  // what keeps `text` in memory, if anything
  };
  virtual Held hold(std::uint64_t offset, std::size_t size) = 0;

  // An Error when the text is no longer what the run read: checked once
  // the result has been made and before it replaces anything, with the
  // number of bytes that the copy of the whole text read, when the result
  // holds one.
  virtual void expectUnchanged(std::optional<std::uint64_t> bytesCopied) const = 0;
};

// A database text that is already in memory: it outlives what holds it, or
// `keeper` keeps it for them.
class TextSource : public Source {
 public:
  explicit TextSource(std::string_view text, std::shared_ptr<const void> keeper = nullptr)
      : text(text), keeper(std::move(keeper)) {}
  std::size_t read(std::uint64_t offset, char* buffer, std::size_t size) override;
  Held hold(std::uint64_t offset, std::size_t size) override;
  // A text in memory does not change under the run.
  void expectUnchanged(std::optional<std::uint64_t>) const override {}

 private:
  std::string_view text;
  std::shared_ptr<const void> keeper;
};

// Where the result text goes, a piece at a time.
using Sink = std::function<void(std::string_view)>;

}  // namespace raeval
