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

// For each row of `expected` and then of `actual`, the number of its class
// of equal rows: one sort of both results together, as union sorts them.
std::vector<std::uint32_t> rowClasses(const Relation& expected, const Relation& actual) {
  const Relation both = Relation::concatenate(Relation(expected), Relation(actual));
  std::vector<std::uint32_t> positions(both.getN());
  std::iota(positions.begin(), positions.end(), 0);
  const Relation::Sorted sorted = both.sortPositions(std::move(positions));
  std::vector<std::uint32_t> classes(both.getN());
  std::uint32_t current = 0;
  for (std::size_t i = 0; i < sorted.positions.size(); ++i) {
    if (i > 0 && !sorted.repeatsPrevious[i]) {
      ++current;
    }
    classes[sorted.positions[i]] = current;
  }
  return classes;
}

// The rows of each result by class, in the order of the classes (ascending
// rows), so that what is listed reads in order.
void differByClass(const std::vector<std::uint32_t>& classes, std::size_t rowsOfExpected,
                   bool counted, Difference& difference) {
  std::size_t classCount = 0;
  for (const std::uint32_t c : classes) {
    classCount = std::max<std::size_t>(classCount, c + 1);
  }
  std::vector<std::vector<std::uint32_t>> expectedRows(classCount);
  std::vector<std::vector<std::uint32_t>> actualRows(classCount);
  for (std::size_t row = 0; row < classes.size(); ++row) {
    if (row < rowsOfExpected) {
      expectedRows[classes[row]].push_back(static_cast<std::uint32_t>(row));
    } else {
      actualRows[classes[row]].push_back(static_cast<std::uint32_t>(row - rowsOfExpected));
    }
  }
  for (std::size_t c = 0; c < classCount; ++c) {
    const std::vector<std::uint32_t>& inExpected = expectedRows[c];
    const std::vector<std::uint32_t>& inActual = actualRows[c];
    if (counted) {
      // The copies one result holds beyond the other's.
      for (std::size_t i = inActual.size(); i < inExpected.size(); ++i) {
        difference.onlyExpected.push_back(inExpected[i]);
      }
      for (std::size_t i = inExpected.size(); i < inActual.size(); ++i) {
        difference.onlyActual.push_back(inActual[i]);
      }
    } else if (inActual.empty()) {
      difference.onlyExpected.push_back(inExpected.front());
    } else if (inExpected.empty()) {
      difference.onlyActual.push_back(inActual.front());
    }
  }
}

void differInOrder(const std::vector<std::uint32_t>& classes, std::size_t rowsOfExpected,
                   Difference& difference) {
  const std::size_t rowsOfActual = classes.size() - rowsOfExpected;
  for (std::size_t row = 0; row < std::max(rowsOfExpected, rowsOfActual); ++row) {
    const bool inBoth = row < rowsOfExpected && row < rowsOfActual;
    if (inBoth && classes[row] == classes[rowsOfExpected + row]) {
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

}  // namespace

Difference differenceOf(const Relation& expected, const Relation& actual,
                        const Matching& matching) {
  Difference difference;
  if (!sameColumns(expected.getColumns(), actual.getColumns(), matching.names)) {
    difference.columns = true;
    return difference;
  }
  const std::vector<std::uint32_t> classes = rowClasses(expected, actual);
  if (matching.rows == Matching::Rows::InOrder) {
    differInOrder(classes, expected.getN(), difference);
  } else {
    differByClass(classes, expected.getN(), matching.rows == Matching::Rows::AsBags, difference);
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
