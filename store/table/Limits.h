#pragma once

#include <cstddef>

namespace raeval {

// The largest relation raeval takes by default: columns of a relation (and
// so fields of a row, names of a project or rename) and rows of a relation.
// Storage grows with the data; these are limits, checked before anything is
// stored.
inline constexpr std::size_t MAX_COLUMN = 50;
inline constexpr std::size_t MAX_ROW = 10000;

// How far a user may raise the limits. A union sorts both operands' rows
// together, and a sort numbers rows in 28 bits (see RelationSort.cpp). A
// sort reads a field by cutting its line from the start, so sorting rows
// that agree in most columns takes time with the square of their width:
// 10000 such rows of 200 columns take about a second, of 1000 columns
// twenty.
inline constexpr std::size_t MOST_ROWS = 100'000'000;
inline constexpr std::size_t MOST_COLUMNS = 200;

// The limits of one run, which every relation read or computed is held to.
struct Limits {
  std::size_t rows = MAX_ROW;
  std::size_t columns = MAX_COLUMN;
};

}  // namespace raeval
