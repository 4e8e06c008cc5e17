#pragma once

#include <cstddef>

namespace raeval {

// The largest relation raeval takes: columns of a relation (and so fields of
// a row, names of a project or rename) and rows of a relation. Storage grows
// with the data; these are limits, checked before anything is stored.
inline constexpr std::size_t MAX_COLUMN = 50;
inline constexpr std::size_t MAX_ROW = 10000;

}  // namespace raeval
