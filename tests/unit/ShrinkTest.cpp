// Shrinking: the smallest set of rows found for which a property holds.

#include "driver/diff/Shrink.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace raeval {
namespace {

bool keeps(const RowsKept& kept, std::size_t relation, std::uint32_t row) {
  return std::find(kept[relation].begin(), kept[relation].end(), row) != kept[relation].end();
}

TEST(Shrink, FindsTheFewRowsAPropertyNeedsInFewTests) {
  // Holds while row 4711 of the first relation and row 3 or row 9 of the
  // second are kept.
  const auto holds = [](const RowsKept& kept) {
    return keeps(kept, 0, 4711) && (keeps(kept, 1, 3) || keeps(kept, 1, 9));
  };
  const Shrunk shrunk = shrink({10000, 10}, holds, 5000);
  EXPECT_EQ(shrunk.kept, (RowsKept{{4711}, {9}}));
  EXPECT_TRUE(shrunk.finished);
  EXPECT_LT(shrunk.tests, 100u);
}

TEST(Shrink, EndsWhereNoSingleRowCanGoEvenIfTwoCould) {
  // Holds with both of rows 1 and 2, or with row 5 alone: taking away
  // halves first may keep 1 and 2, which is as small as one row at a time
  // can make it.
  const auto holds = [](const RowsKept& kept) {
    return (keeps(kept, 0, 1) && keeps(kept, 0, 2)) || keeps(kept, 0, 5);
  };
  const Shrunk shrunk = shrink({8}, holds, 5000);
  ASSERT_TRUE(holds(shrunk.kept));
  for (std::size_t i = 0; i < shrunk.kept[0].size(); ++i) {
    RowsKept fewer = shrunk.kept;
    fewer[0].erase(fewer[0].begin() + static_cast<std::ptrdiff_t>(i));
    EXPECT_FALSE(holds(fewer)) << i;
  }
  EXPECT_TRUE(std::is_sorted(shrunk.kept[0].begin(), shrunk.kept[0].end()));
}

TEST(Shrink, StopsAtItsBudget) {
  // Holds only while every row is kept: no test but the first succeeds.
  const auto holds = [](const RowsKept& kept) { return kept[0].size() == 1000; };
  const Shrunk shrunk = shrink({1000}, holds, 50);
  EXPECT_FALSE(shrunk.finished);
  EXPECT_EQ(shrunk.tests, 50u);
  EXPECT_EQ(shrunk.kept[0].size(), 1000u);
}

}  // namespace
}  // namespace raeval
