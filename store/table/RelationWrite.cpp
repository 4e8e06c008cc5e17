#include <optional>
#include <string_view>
#include <vector>

#include "store/files/Pieces.h"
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
