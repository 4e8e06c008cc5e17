#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace raeval {

// Rows kept of each of some relations: for relation i, the positions of
// its rows kept, ascending.
using RowsKept = std::vector<std::vector<std::uint32_t>>;

// What shrinking found: the rows kept, how many times it tested a set of
// rows, and whether it ran to its end (rather than to its budget).
struct Shrunk {
  RowsKept kept;
  std::size_t tests = 0;
  bool finished = true;
};

// The smallest set of rows found, among relations of `rowCounts[i]` rows,
// for which `holds` still holds (it holds for all of them): rows are taken
// away by halves, then by quarters and so on, each part kept only where
// taking it away makes `holds` fail; then one at a time, over and over,
// until taking away any single row more makes it fail. Stops after
// `budget` tests, so that a property that needs most rows cannot make it
// run for long.
Shrunk shrink(const std::vector<std::size_t>& rowCounts,
              const std::function<bool(const RowsKept&)>& holds, std::size_t budget);

}  // namespace raeval
