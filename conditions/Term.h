#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "store/table/Column.h"
#include "store/table/Relation.h"
#include "store/table/Row.h"
#include "store/table/Text.h"

namespace raeval {

// The type of a quoted literal: it never equals a column's type but that of
// a char(30) column.
inline constexpr int QUOTED_LITERAL_TYPE = 30;

// A term of a condition, as written in the query, and as it stands for the
// rows of a relation once resolved against its columns. A term that names a
// column (the first of that name) is the row's field and has the column's
// type; any other term is a literal that stands for its own text, of type
// QUOTED_LITERAL_TYPE when it begins with a single quote and 0 (int)
// otherwise. Resolved once for all rows: a select tests every row, and a
// name looked up or a literal read per row cost more than the test.
class Term {
 public:
  // A term not yet resolved is a literal.
  explicit Term(std::string_view text = {});
  // Resolves the term for the rows of a relation with these columns.
  void resolve(const Columns& columns);

  std::string_view getText() const { return text; }
  int getType() const { return type; }
  // Whether the term names a column of the relation it was resolved for.
  bool namesColumn() const { return column != LITERAL; }
  // The position of the column it names, once resolved; none for a literal.
  std::optional<std::size_t> columnPosition() const {
    return column == LITERAL ? std::nullopt : std::optional<std::size_t>(column);
  }
  std::string_view textIn(const Row& row) const { return column == LITERAL ? text : row[column]; }
  // The term in the rows of `relation`, row by row, for a test that reads
  // one field of a row and no other: its texts, or its numbers as numberOf
  // reads them.
  class In {
   public:
    In(const Term& term, const Relation& relation)
        : term(term),
          fields(term.column == LITERAL ? std::nullopt
                                        : std::optional<Relation::ColumnFields>(
                                              std::in_place, relation, term.column)) {}
    // For a scan of the numbers: a column's are taken from its block where
    // the block keeps them.
    void readingNumbers() {
      if (fields) {
        fields->readingNumbers();
      }
    }
    std::string_view text(std::size_t row) const { return fields ? (*fields)[row] : term.text; }
    std::int64_t number(std::size_t row) const {
      return fields ? fields->numberAt(row) : term.number;
    }
    // Whether the term is a literal, the same in every row.
    bool isLiteral() const { return !fields; }
    // For a column: the positions of the rows whose number `holds` accepts,
    // in order, where they are quickly found (see
    // ColumnFields::positionsWhereNumber).
    template <class Test>
    std::optional<std::vector<std::uint32_t>> positionsWhereNumber(Test holds) const {
      return fields->positionsWhereNumber(holds);
    }

   private:
    const Term& term;
    std::optional<Relation::ColumnFields> fields;
  };
  // The term's text, as one of the above gave it, read as a number as atoi
  // reads it: a literal's was read once.
  std::int64_t numberOf(std::string_view value) const {
    return column == LITERAL ? number : toInteger(value);
  }

 private:
  static constexpr std::uint32_t LITERAL = static_cast<std::uint32_t>(-1);
  std::string_view text;
  std::uint32_t column = LITERAL;
  int type = 0;
  std::int64_t number = 0;  // a literal's
};

}  // namespace raeval
