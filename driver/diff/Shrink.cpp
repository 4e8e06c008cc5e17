#include "driver/diff/Shrink.h"

#include <algorithm>
#include <utility>

namespace raeval {

namespace {

// One row of one relation.
struct Unit {
  std::uint32_t relation;
  std::uint32_t row;
};

class Shrinker {
 public:
  Shrinker(const std::vector<std::size_t>& rowCounts,
           const std::function<bool(const RowsKept&)>& holds, std::size_t budget)
      : relations(rowCounts.size()), holds(holds), budget(budget) {
    for (std::size_t r = 0; r < rowCounts.size(); ++r) {
      for (std::size_t row = 0; row < rowCounts[r]; ++row) {
        units.push_back({static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(row)});
      }
    }
  }

  Shrunk run() {
    // Each size half the last, and never more than half the rows left.
    for (std::size_t part = units.size() / 2; part >= 2;
         part = std::min(part / 2, units.size() / 2)) {
      takeAwayParts(part);
    }
    while (takeAwayParts(1)) {
    }
    return {keptOf(units), tests, !outOfBudget};
  }

 private:
  // Tries taking away each part of `size` units in turn, keeping every
  // removal after which `holds` still holds: whether any was kept.
  bool takeAwayParts(std::size_t size) {
    bool any = false;
    for (std::size_t start = 0; start < units.size();) {
      if (tests == budget) {
        outOfBudget = true;
        return false;
      }
      std::vector<Unit> fewer(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(start));
      fewer.insert(
          fewer.end(),
          units.begin() + static_cast<std::ptrdiff_t>(std::min(start + size, units.size())),
          units.end());
      ++tests;
      if (holds(keptOf(fewer))) {
        units = std::move(fewer);
        any = true;
      } else {
        start += size;
      }
    }
    return any;
  }

  RowsKept keptOf(const std::vector<Unit>& some) const {
    RowsKept kept(relations);
    for (const Unit& unit : some) {
      kept[unit.relation].push_back(unit.row);
    }
    return kept;
  }

  std::size_t relations;
  const std::function<bool(const RowsKept&)>& holds;
  std::size_t budget;
  std::vector<Unit> units;  // the rows kept so far, relation by relation, each in order
  std::size_t tests = 0;
  bool outOfBudget = false;  // a test was wanted after the budget ran out
};

}  // namespace

Shrunk shrink(const std::vector<std::size_t>& rowCounts,
              const std::function<bool(const RowsKept&)>& holds, std::size_t budget) {
  return Shrinker(rowCounts, holds, budget).run();
}

}  // namespace raeval
