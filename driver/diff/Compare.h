#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/table/Column.h"
#include "store/table/Relation.h"

namespace raeval {

// How two results of queries are compared.
struct Matching {
  enum class Rows {
    AsSets,   // the rows held, whatever their order and repeats
    AsBags,   // each row as often as it is held, whatever the order
    InOrder,  // row by row, repeats included
  };
  Rows rows = Rows::AsSets;
  bool names = false;  // the column names count, besides their number and kinds
};

// Whether two column lists match: as many columns, of the same kinds (int
// or char, whatever the width), and with `names`, of the same names.
bool sameColumns(const Columns& expected, const Columns& actual, bool names);

// How a result differs from the one expected. When the columns differ the
// rows are not compared. The rows listed are positions in their result:
// compared as sets, each row one result holds and the other does not,
// once; as bags, each copy one holds beyond the other's; in order, each
// row that the other's row at the same position does not equal. Rows are
// equal as union and minus see them: field by field, of the same texts.
struct Difference {
  bool columns = false;
  std::vector<std::uint32_t> onlyExpected;
  std::vector<std::uint32_t> onlyActual;

  bool none() const { return !columns && onlyExpected.empty() && onlyActual.empty(); }
};
Difference differenceOf(const Relation& expected, const Relation& actual, const Matching& matching);

// Row `row` as a data line of a database file: its fields, commas between.
std::string rowText(const Relation& relation, std::size_t row);

// The line that heads the lines of a difference on `database`, saying
// whose the "-" and "+" lines are: "DATABASE: differ (- is EXPECTED's, + is
// ACTUAL's)".
std::string differHeading(const std::string& database, const std::string& expected,
                          const std::string& actual);

// What to note of results whose columns differ: the same rows with the
// columns in another order, or, compared with names, named otherwise; empty
// for anything else.
std::string columnsNote(const Relation& expected, const Relation& actual, const Matching& matching);

// The lines that tell a difference: the two column lists ("- columns
// LIST", "+ columns LIST"), or the rows only `expected` holds ("- ROW")
// and only `actual` holds ("+ ROW"), at most 20 of each, then how many more.
std::string differenceLines(const Difference& difference, const Relation& expected,
                            const Relation& actual);

}  // namespace raeval
