#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "store/table/Relation.h"

// Writing a relation as a block of a database file.

namespace raeval {

std::vector<Relation::Span> Relation::spansOf(const Layout& layout) const {
  std::vector<Span> spans;
  for (std::size_t c = 0; c < getM(); ++c) {
    const FieldSource source = layout.columnSources[c];
    if (c > 0 && source.slot != FieldSource::NO_SLOT &&
        source.slot == layout.columnSources[c - 1].slot &&
        source.field == layout.columnSources[c - 1].field + 1) {
      ++spans.back().count;
    } else {
      spans.push_back({c, 1});
    }
  }
  return spans;
}

namespace {

// The text of a result block, gathered a piece at a time so that a large
// result is never held whole; a small piece touches few fresh pages, and
// writing it costs the same per byte. Appends are plain copies into the
// piece: a std::string's check its room and end its text at every one,
// which costs more than the copying of a field of a few bytes.
class Pieces {
 public:
  explicit Pieces(const Sink& sink)
      : sink(sink), piece(std::make_unique_for_overwrite<char[]>(SIZE)) {}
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

}  // namespace

void Relation::write(const Sink& sink) const {
  Pieces out(sink);
  out.append(name);
  out.append(definitionsOf(columns));
  out.append('\n');
  std::vector<std::vector<Span>> spans;
  for (const Layout& layout : layouts) {
    spans.push_back(spansOf(layout));
  }
  const std::size_t n = getN();
  for (std::size_t row = 0; row < n; ++row) {
    const Layout& layout = layoutOf(row);
    // Cheap to make: it cuts nothing until asked (an optional would clear
    // its 2 KiB of storage for every row).
    Reader fields(*this, row);
    for (const Span& span : spans[layoutNumber(row)]) {
      if (span.first > 0) {
        out.append(',');
      }
      const FieldSource source = layout.columnSources[span.first];
      // A single field is cut by the row's reader, which cuts its line once.
      const std::optional<std::string_view> text =
          source.slot == FieldSource::NO_SLOT || span.count == 1
              ? std::nullopt
              : blocks[layout.slotBlocks[source.slot]]->fieldsAsWritten(lineOf(row, source.slot),
                                                                        source.field, span.count);
      if (text) {
        out.append(*text);
        continue;
      }
      for (std::size_t c = span.first; c < span.first + span.count; ++c) {
        if (c > span.first) {
          out.append(',');
        }
        out.append(fields[c]);
      }
    }
    out.append('\n');
  }
  out.flush();
}

}  // namespace raeval
