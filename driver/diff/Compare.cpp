#include "driver/diff/Compare.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "store/messages/Diagnostics.h"

namespace raeval {

bool sameColumns(const Columns& expected, const Columns& actual, bool names) {
  if (expected.size() != actual.size()) {
    return false;
  }
  for (std::size_t c = 0; c < expected.size(); ++c) {
    const bool expectedIsInt = expected[c].getType() == INT_TYPE;
    if (expectedIsInt != (actual[c].getType() == INT_TYPE) ||
        (names && expected[c].getName() != actual[c].getName())) {
      return false;
    }
  }
  return true;
}

namespace {

// Both results' rows sorted together, as union sorts them: the rows of
// `expected` are positions below its row count, those of `actual` the
// positions above, and a run of equal rows lists `expected`'s first.
Relation::Sorted sortedTogether(const Relation& expected, const Relation& actual) {
  const Relation both = Relation::concatenate(Relation(expected), Relation(actual));
  std::vector<std::uint32_t> positions(both.getN());
  std::iota(positions.begin(), positions.end(), 0);
  return both.sortPositions(std::move(positions));
}

// Each run of equal rows: as sets, a row one result holds and the other
// does not, once; as bags, the copies one holds beyond the other's.
void differByRuns(const Relation::Sorted& sorted, std::uint32_t rowsOfExpected, bool counted,
                  Difference& difference) {
  const std::vector<std::uint32_t>& rows = sorted.positions;
  for (std::size_t run = 0, next = 0; run < rows.size(); run = next) {
    for (next = run + 1; next < rows.size() && sorted.repeatsPrevious[next]; ++next) {
    }
    const auto firstOfActual =
        std::find_if(rows.begin() + static_cast<std::ptrdiff_t>(run),
                     rows.begin() + static_cast<std::ptrdiff_t>(next),
                     [&](std::uint32_t row) { return row >= rowsOfExpected; });
    const std::size_t inExpected = static_cast<std::size_t>(firstOfActual - rows.begin()) - run;
    const std::size_t inActual = next - run - inExpected;
    // The rows listed of one side, as [from, to) within its part of the
    // run: as bags, the copies past the other side's count; as sets, the
    // first, when the other side holds none.
    const auto listed = [&](std::size_t held, std::size_t other) {
      if (counted) {
        return std::pair(std::min(held, other), held);
      }
      return std::pair(std::size_t{0}, other == 0 ? std::min<std::size_t>(held, 1) : 0);
    };
    const auto [fromExpected, toExpected] = listed(inExpected, inActual);
    for (std::size_t i = fromExpected; i < toExpected; ++i) {
      difference.onlyExpected.push_back(rows[run + i]);
    }
    const auto [fromActual, toActual] = listed(inActual, inExpected);
    for (std::size_t i = fromActual; i < toActual; ++i) {
      difference.onlyActual.push_back(rows[run + inExpected + i] - rowsOfExpected);
    }
  }
}

// Row by row: each place where the two results do not hold equal rows.
void differInOrder(const Relation::Sorted& sorted, std::uint32_t rowsOfExpected,
                   Difference& difference) {
  // The number of each row's run of equal rows, by position.
  std::vector<std::uint32_t> runOf(sorted.positions.size());
  std::uint32_t run = 0;
  for (std::size_t i = 0; i < sorted.positions.size(); ++i) {
    run += i > 0 && !sorted.repeatsPrevious[i] ? 1 : 0;
    runOf[sorted.positions[i]] = run;
  }
  const std::size_t rowsOfActual = runOf.size() - rowsOfExpected;
  for (std::size_t row = 0; row < std::max<std::size_t>(rowsOfExpected, rowsOfActual); ++row) {
    const bool inBoth = row < rowsOfExpected && row < rowsOfActual;
    if (inBoth && runOf[row] == runOf[rowsOfExpected + row]) {
      continue;
    }
    if (row < rowsOfExpected) {
      difference.onlyExpected.push_back(static_cast<std::uint32_t>(row));
    }
    if (row < rowsOfActual) {
      difference.onlyActual.push_back(static_cast<std::uint32_t>(row));
    }
  }
}

// Whether the two results hold equal rows in the same order: then they are
// the same however they are compared, found without sorting them. An
// answer mostly gives the rows of the answer it is checked against, in
// their order, as a query written alike does.
bool sameRowsInOrder(const Relation& expected, const Relation& actual) {
  const std::size_t rows = expected.getN();
  if (actual.getN() != rows) {
    return false;
  }
  const Relation both = Relation::concatenate(Relation(expected), Relation(actual));
  for (std::size_t row = 0; row < rows; ++row) {
    Relation::Reader fields(both, row);
    if (!both.sameTexts(fields, rows + row)) {
      return false;
    }
  }
  return true;
}

}  // namespace

Difference differenceOf(const Relation& expected, const Relation& actual,
                        const Matching& matching) {
  Difference difference;
  if (!sameColumns(expected.getColumns(), actual.getColumns(), matching.names)) {
    difference.columns = true;
    return difference;
  }
  if (sameRowsInOrder(expected, actual)) {
    return difference;
  }
  const Relation::Sorted sorted = sortedTogether(expected, actual);
  const auto rowsOfExpected = static_cast<std::uint32_t>(expected.getN());
  if (matching.rows == Matching::Rows::InOrder) {
    differInOrder(sorted, rowsOfExpected, difference);
  } else {
    differByRuns(sorted, rowsOfExpected, matching.rows == Matching::Rows::AsBags, difference);
  }
  return difference;
}

std::string rowText(const Relation& relation, std::size_t row) {
  std::string text;
  for (std::size_t c = 0; c < relation.getM(); ++c) {
    if (c > 0) {
      text += ',';
    }
    text += relation.field(row, c);
  }
  return text;
}

namespace {

// Rows listed of each side of a difference before the rest are counted.
constexpr std::size_t ROWS_LISTED = 20;

// The rows of one side of a difference, as "- ROW" or "+ ROW" lines.
std::string listed(char sign, const std::vector<std::uint32_t>& rows, const Relation& result) {
  std::string text;
  const std::string prefix = std::string(1, sign) + " ";
  for (std::size_t i = 0; i < std::min(rows.size(), ROWS_LISTED); ++i) {
    text += prefix + rowText(result, rows[i]) + "\n";
  }
  if (rows.size() > ROWS_LISTED) {
    text += prefix + "... " + counted(rows.size() - ROWS_LISTED, "more row") + "\n";
  }
  return text;
}

}  // namespace

std::string columnsNote(const Relation& expected, const Relation& actual,
                        const Matching& matching) {
  const Columns& want = expected.getColumns();
  const Columns& got = actual.getColumns();
  if (want.size() != got.size()) {
    return "";
  }
  // The actual columns of the expected names, in the expected order.
  std::vector<std::size_t> positions;
  std::vector<bool> taken(got.size(), false);
  for (const Column& column : want) {
    std::size_t at = 0;
    while (at < got.size() && (taken[at] || got[at].getName() != column.getName())) {
      ++at;
    }
    if (at == got.size()) {
      break;
    }
    taken[at] = true;
    positions.push_back(at);
  }
  if (positions.size() == want.size()) {
    Relation reordered(actual);
    reordered.keepColumns(positions);
    if (differenceOf(expected, reordered, matching).none()) {
      return "the same rows, with the columns in another order: " + definitionsOf(got) + " where " +
             definitionsOf(want) + " is expected\n";
    }
  }
  Matching byRows = matching;
  byRows.names = false;
  if (matching.names && differenceOf(expected, actual, byRows).none()) {
    return "the same rows, the columns named otherwise: " + definitionsOf(got) + " where " +
           definitionsOf(want) + " is expected\n";
  }
  return "";
}

std::string differHeading(const std::string& database, const std::string& expected,
                          const std::string& actual) {
  return database + ": differ (- is " + expected + "'s, + is " + actual + "'s)\n";
}

std::string differenceLines(const Difference& difference, const Relation& expected,
                            const Relation& actual) {
  if (difference.columns) {
    return "- columns " + definitionsOf(expected.getColumns()) + "\n+ columns " +
           definitionsOf(actual.getColumns()) + "\n";
  }
  return listed('-', difference.onlyExpected, expected) +
         listed('+', difference.onlyActual, actual);
}

}  // namespace raeval
