#include "driver/diff/Shrink.h"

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
    for (std::size_t part = units.size() / 2; part >= 2; part /= 2) {
      takeAwayParts(part);
    }
    while (takeAwayParts(1)) {
    }
    return {keptOf(units), tests, tests < budget};
  }

 private:
  // Tries taking away each part of `size` units in turn, keeping every
  // removal after which `holds` still holds: whether any was kept.
  bool takeAwayParts(std::size_t size) {
    bool any = false;
    for (std::size_t start = 0; start < units.size() && tests < budget;) {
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
    return any && tests < budget;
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
};

}  // namespace

Shrunk shrink(const std::vector<std::size_t>& rowCounts,
              const std::function<bool(const RowsKept&)>& holds, std::size_t budget) {
  return Shrinker(rowCounts, holds, budget).run();
}

}  // namespace raeval
