// The query model of the fuzz target (fuzz/QueryModel.h) on seeded inputs,
// so that its checks run in every build and not only under the fuzzer. The
// inputs are bytes from a fixed generator: a failure names the seed that
// reproduces it, and shows the query and database.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "ModelInputs.h"
#include "driver/Run.h"
#include "fuzz/QueryModel.h"

namespace raeval {
namespace {

// The model's inputs (ModelInputs.h): those toward the limits cost more,
// so fewer of them are run.
using testing::inputOf;
using testing::Kind;

// A block of seeds, one test, so that the blocks run side by side.
struct Seeds {
  Kind kind;
  unsigned first;
  unsigned count;
};

void PrintTo(const Seeds& seeds, std::ostream* out) {
  *out << (seeds.kind == Kind::EVEN ? "even" : "toward the limits") << " bytes, seeds "
       << seeds.first << " to " << seeds.first + seeds.count - 1;
}

const std::vector<Seeds> BLOCKS{
    {Kind::EVEN, 0, 150},   {Kind::EVEN, 150, 150},           {Kind::EVEN, 300, 150},
    {Kind::EVEN, 450, 150}, {Kind::TOWARD_THE_LIMITS, 0, 40}, {Kind::TOWARD_THE_LIMITS, 40, 40},
};

// What the queries of a block reached.
struct Reach {
  static inline const std::vector<std::string> OPERATORS{
      "select(", "project(", "rename(", "union(", "minus(", "product(", "NOT(", "AND(", "OR("};
  std::vector<int> uses = std::vector<int>(OPERATORS.size());
  int empty = 0;
  int withRows = 0;
  int overflowing = 0;

  void add(const model::Checked& checked) {
    for (std::size_t i = 0; i < OPERATORS.size(); ++i) {
      uses[i] += checked.query.find(OPERATORS[i]) != std::string::npos;
    }
    overflowing += checked.overflows;
    empty += !checked.overflows && checked.rows == 0;
    withRows += !checked.overflows && checked.rows > 0;
  }
};

class QueryModelTest : public ::testing::TestWithParam<Seeds> {};

TEST_P(QueryModelTest, RaevalAgreesWithTheModel) {
  const Seeds& seeds = GetParam();
  Reach reach;
  int failures = 0;
  for (unsigned seed = seeds.first; seed < seeds.first + seeds.count; ++seed) {
    const model::Checked checked = model::check(inputOf(seeds.kind, seed));
    reach.add(checked);
    if (checked.violation) {
      ADD_FAILURE() << "seed " << seed << ": " << model::describe(*checked.violation);
      // A fault shows in many seeds; a few are enough to read.
      if (++failures == 3) {
        return;
      }
    }
  }
  // Even bytes reach every operator and results with rows and without, and
  // the others the limits: were the generator to read the bytes otherwise
  // than the inputs expect, they would give few kinds of queries and check
  // little.
  const int count = static_cast<int>(seeds.count);
  if (seeds.kind == Kind::EVEN) {
    for (std::size_t i = 0; i < Reach::OPERATORS.size(); ++i) {
      EXPECT_GE(reach.uses[i], count / 10) << Reach::OPERATORS[i];
    }
    EXPECT_GE(reach.empty, count / 10);
    EXPECT_GE(reach.withRows, count / 3);
  } else {
    EXPECT_GE(reach.overflowing, 3);
    EXPECT_GE(reach.withRows, count / 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, QueryModelTest, ::testing::ValuesIn(BLOCKS));

// A run that only records the query: the generator alone, without raeval.
model::Checked generated(Kind kind, unsigned seed) {
  return model::check(inputOf(kind, seed),
                      [](std::string_view, const Options&) { return RunResult{}; });
}

// The checks catch a wrong run, and say which query it was: each run here
// is raeval's, made wrong in one way.
TEST(QueryModel, AWrongRunIsAViolationThatShowsTheQuery) {
  const struct {
    const char* fault;
    bool (*applies)(const model::Checked&);
    RunResult (*run)(std::string_view, const Options&);
  } cases[] = {
      {"a row of the result lost",
       [](const model::Checked& checked) { return !checked.overflows && checked.rows > 0; },
       [](std::string_view database, const Options& options) {
         RunResult outcome = run(database, options);
         // The result ends "header\n...row\n\n": drop the last row.
         const std::size_t size = outcome.result.size();
         if (size >= 3) {
           const std::size_t start = outcome.result.rfind('\n', size - 3) + 1;
           outcome.result.erase(start, size - 1 - start);
         }
         return outcome;
       }},
      {"a result given past the limits",
       [](const model::Checked& checked) { return checked.overflows; },
       [](std::string_view database, const Options& options) {
         RunResult outcome = run(database, options);
         if (outcome.failed()) {
           outcome = RunResult{};
           outcome.result = std::string(database) + "\n(a int)\n\n";
         }
         return outcome;
       }},
  };
  for (const auto& c : cases) {
    unsigned seed = 0;
    while (!c.applies(generated(Kind::TOWARD_THE_LIMITS, seed))) {
      ++seed;
    }
    const model::Checked checked = model::check(inputOf(Kind::TOWARD_THE_LIMITS, seed), c.run);
    ASSERT_TRUE(checked.violation) << c.fault << ", seed " << seed;
    // The report holds the query and the database, down to its first
    // relation's header at least.
    const std::string& database = checked.violation->database;
    const std::string report = model::describe(*checked.violation);
    EXPECT_TRUE(database.starts_with(checked.query + "\n")) << c.fault << ":\n" << database;
    EXPECT_NE(report.find(database.substr(0, database.find('\n', checked.query.size() + 1))),
              std::string::npos)
        << c.fault << ":\n"
        << report;
  }
}

}  // namespace
}  // namespace raeval
