#pragma once

#include <cstddef>

namespace raeval {

// The largest relation raeval takes by default: columns of a relation (and
// so fields of a row, names of a project or rename) and rows of a relation.
// Storage grows with the data; these are limits, checked before anything is
// stored.
inline constexpr std::size_t MAX_COLUMN = 50;
inline constexpr std::size_t MAX_ROW = 10000;

// How far a user may raise the limits. Rows are numbered in four bytes,
// and a union holds both operands' rows before it keeps its result; a row
// of many columns is cut a field at a time past the first MAX_COLUMN, and
// a thousand keeps that quick.
inline constexpr std::size_t MOST_ROWS = 1'000'000'000;
inline constexpr std::size_t MOST_COLUMNS = 1000;

// The limits of one run, which every relation read or computed is held to.
struct Limits {
  std::size_t rows = MAX_ROW;
  std::size_t columns = MAX_COLUMN;
};

}  // namespace raeval
