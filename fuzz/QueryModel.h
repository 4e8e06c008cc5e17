#pragma once

// A plain model of the query language, to check raeval's results against.
// From a string of bytes it builds a well-formed database and a well-formed
// query over it, so that every input reaches evaluation: sorting, merging,
// products near the limits, nested conditions. Beside the query it computes
// the rows the query must give (rows as lists of texts, sorted by a
// comparison written out in the model), and checks that:
// - the run gives a result, or fails with a capacity error exactly where
//   the model passes a limit;
// - the result block is the expected header and exactly the model's rows;
// - the laws hold: minus(Q, Q) is empty, a condition and its NOT split Q;
// - a second run gives the same result.
// The libFuzzer target (FuzzQueries.cpp) feeds it the fuzzer's inputs, and
// the test suite (tests/QueryModelTest.cpp) bytes from seeded generators, so
// that the checks run in every build, not only under the fuzzer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "driver/Run.h"

namespace raeval::model {

// The generator's choices, read from the front of a string of bytes: the
// few calls of libFuzzer's FuzzedDataProvider that it needs, without that
// header, which only clang has, so that the model builds with g++ too. Past
// the end of the bytes every choice is the lowest.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes(bytes) {}

  // A number from `low` to `high`, both included, read from as few bytes as
  // the range needs.
  template <typename T>
  T integerIn(T low, T high) {
    static_assert(std::is_integral_v<T> && sizeof(T) <= sizeof(std::uint64_t));
    const std::uint64_t range = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    std::uint64_t read = 0;
    for (unsigned shift = 0; shift < 64 && (range >> shift) > 0 && next < bytes.size();
         shift += 8) {
      read = read << 8 | bytes[next++];
    }
    if (range != UINT64_MAX) {
      read %= range + 1;
    }
    return static_cast<T>(static_cast<std::uint64_t>(low) + read);
  }

  bool boolean() { return integerIn(0, 1) == 1; }

 private:
  std::span<const std::uint8_t> bytes;
  std::size_t next = 0;
};

// How raeval is run on a database text: raeval::run, or in the model's own
// tests a run made wrong on purpose.
using Runner = std::function<RunResult(std::string_view database, const Options& options)>;

// A check that failed.
struct Violation {
  std::string what;      // the check
  std::string database;  // the database of the run, whose first line is the query
  std::string expected;  // what the model expects of the run
  std::string actual;    // what the run gave
};

// A violation as a report for a person: the check, the database (and so the
// query), and what was expected and given, long texts cut after 40 lines.
std::string describe(const Violation& violation);

// What one input built, and the first check it failed, if any.
struct Checked {
  std::string query;
  std::size_t rows = 0;    // rows the model gives for the query
  bool overflows = false;  // the query passes a limit, so the run must fail
  std::optional<Violation> violation;
};

// The database and query that `input` describes, without the checks: for
// tests that run the query elsewhere.
struct Generated {
  std::string query;
  std::string relations;   // the database's relations, after its line 1
  bool overflows = false;  // the query passes a limit, so a run must fail
};
Generated generate(std::span<const std::uint8_t> input);

// Builds the database and query that `input` describes and runs the checks
// above on them, through `run`.
Checked check(std::span<const std::uint8_t> input, const Runner& run = raeval::run);

}  // namespace raeval::model
