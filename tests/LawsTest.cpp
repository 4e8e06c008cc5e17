// Algebraic laws over many random databases and queries. Each law is
// checked on seeded random inputs, so a failure names a seed that
// reproduces it.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "driver/Run.h"

namespace raeval {
namespace {

constexpr int ROUNDS = 300;

// Random relations over the columns a int, b char(3), with values drawn
// from small sets so that rows repeat, overlap between relations, and write
// one value in two ways (7 and 07).
class RandomDatabase {
 public:
  explicit RandomDatabase(unsigned seed) : random(seed) {}

  std::string relation(const std::string& name) {
    std::string text = name + "(a int, b char(3))\n";
    const int rows = pick(0, 8);
    for (int i = 0; i < rows; ++i) {
      text += pickOf(ints) + "," + pickOf(texts) + "\n";
    }
    return text + "\n";
  }

  // A condition of up to `depth` levels of connectives over a and b.
  std::string condition(int depth) {
    const int kind = pick(0, depth > 0 ? 5 : 1);
    switch (kind) {
      case 0:
        return pickOf(comparisons) + "(a, " + pickOf(ints) + ")";
      case 1:
        return pickOf(comparisons) + "(b, " + pickOf(texts) + ")";
      case 2:
        return "NOT(" + condition(depth - 1) + ")";
      case 3:
        return "AND(" + condition(depth - 1) + ", " + condition(depth - 1) + ")";
      default:
        return "OR(" + condition(depth - 1) + ", " + condition(depth - 1) + ")";
    }
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
  const std::string& pickOf(const std::vector<std::string>& choices) {
    return choices[static_cast<std::size_t>(pick(0, static_cast<int>(choices.size()) - 1))];
  }

  std::mt19937 random;
  const std::vector<std::string> ints{"0", "1", "2", "7", "07", "-1", "10"};
  const std::vector<std::string> texts{"x", "y", "B", "b", "ab", "10", "9", "'x'"};
  const std::vector<std::string> comparisons{"EQ", "NEQ", "LT", "LTE", "GT", "GTE"};
};

// The data lines of the result block of `query` over `relations`.
std::string rows(const std::string& query, const std::string& relations) {
  const std::string database = query + "\n" + relations;
  // Random conditions often compare constants, which warns; the laws are
  // about results alone.
  const RunResult outcome = run(database, Options{.warnings = false});
  EXPECT_EQ(outcome.diagnostics, "") << query;
  // The result is the database, an empty line, the header, the rows and an
  // empty line.
  const std::size_t firstRow = outcome.result.find('\n', database.size() + 1) + 1;
  return outcome.result.substr(firstRow, outcome.result.size() - 1 - firstRow);
}

std::size_t lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class Laws : public ::testing::Test {
 protected:
  template <class Check>
  void forEachSeed(Check check) {
    for (unsigned seed = 1; seed <= ROUNDS; ++seed) {
      RandomDatabase database(seed);
      const std::string relations =
          database.relation("R") + database.relation("S") + "E(a int, b char(3))\n\n";
      check(database, relations, seed);
    }
  }
};

TEST_F(Laws, UnionIsSymmetric) {
  forEachSeed([](RandomDatabase&, const std::string& relations, unsigned seed) {
    EXPECT_EQ(rows("union(R, S)", relations), rows("union(S, R)", relations)) << "seed " << seed;
  });
}

TEST_F(Laws, NothingIsLeftOfARelationMinusItself) {
  forEachSeed([](RandomDatabase&, const std::string& relations, unsigned seed) {
    EXPECT_EQ(rows("minus(R, R)", relations), "") << "seed " << seed;
  });
}

TEST_F(Laws, TwoSelectionsAreOneSelectionOfBothConditions) {
  forEachSeed([](RandomDatabase& database, const std::string& relations, unsigned seed) {
    const std::string f = database.condition(2), g = database.condition(2);
    EXPECT_EQ(rows("select(select(R, " + f + "), " + g + ")", relations),
              rows("select(R, AND(" + f + ", " + g + "))", relations))
        << "seed " << seed << ": " << f << " then " << g;
  });
}

TEST_F(Laws, AConditionAndItsNegationSplitARelation) {
  forEachSeed([](RandomDatabase& database, const std::string& relations, unsigned seed) {
    const std::string f = database.condition(3);
    EXPECT_EQ(rows("union(select(R, " + f + "), select(R, NOT(" + f + ")))", relations),
              rows("union(R, E)", relations))
        << "seed " << seed << ": " << f;
  });
}

TEST_F(Laws, ProjectingTwiceIsProjectingOnce) {
  forEachSeed([](RandomDatabase&, const std::string& relations, unsigned seed) {
    EXPECT_EQ(rows("project(project(R, a, b), a)", relations), rows("project(R, a)", relations))
        << "seed " << seed;
    EXPECT_EQ(rows("project(project(R, b, a), b)", relations), rows("project(R, b)", relations))
        << "seed " << seed;
  });
}

TEST_F(Laws, AProductHasARowForEveryPair) {
  forEachSeed([](RandomDatabase&, const std::string& relations, unsigned seed) {
    EXPECT_EQ(lines(rows("product(R, S)", relations)),
              lines(rows("R", relations)) * lines(rows("S", relations)))
        << "seed " << seed;
  });
}

TEST_F(Laws, RenamingKeepsTheColumnsByPosition) {
  forEachSeed([](RandomDatabase&, const std::string& relations, unsigned seed) {
    EXPECT_EQ(rows("project(rename(R, T(x, y)), x)", relations), rows("project(R, a)", relations))
        << "seed " << seed;
  });
}

}  // namespace
}  // namespace raeval
