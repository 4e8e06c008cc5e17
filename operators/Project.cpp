#include "operators/Project.h"

#include <functional>
#include <unordered_set>

#include "driver/Create.h"
#include "operators/ColumnNames.h"

namespace raeval {

Project::Project(std::string_view arguments, ParseContext& context) {
  const auto [operand, list] = context.splitAtFirst(
      arguments, "project takes an expression and column names: project(E, c1, ..., ck)");
  expr = create(operand, context);
  names = columnNames(list, "project");
}

namespace {

constexpr std::size_t NO_COLUMN = static_cast<std::size_t>(-1);

// The position of the last column named `name`, or NO_COLUMN.
std::size_t lastColumnNamed(const Columns& columns, std::string_view name) {
  for (std::size_t j = columns.size(); j-- > 0;) {
    if (columns[j].getName() == name) {
      return j;
    }
  }
  return NO_COLUMN;
}

// Rows of one relation, by position, hashed and compared on their texts.
struct RowsAt {
  const std::vector<Row>* rows;

  std::size_t operator()(std::size_t position) const {
    std::size_t hash = 0;
    for (const std::string_view field : (*rows)[position].getFields()) {
      hash = hash * 31 + std::hash<std::string_view>()(field);
    }
    return hash;
  }
  bool operator()(std::size_t a, std::size_t b) const { return (*rows)[a] == (*rows)[b]; }
};

}  // namespace

Relation Project::getRelation() const {
  const Relation operand = expr->getRelation();
  std::vector<std::size_t> positions;
  Columns columns;
  for (const std::string& name : names) {
    positions.push_back(lastColumnNamed(operand.getColumns(), name));
    columns.push_back(positions.back() == NO_COLUMN ? Column()
                                                    : operand.getColumns()[positions.back()]);
  }
  Relation result;
  result.setColumns(std::move(columns));

  // Keep the first row of each combination of texts, in operand order; the
  // stable sort then puts them in order.
  std::vector<Row> kept;
  kept.reserve(operand.getN());
  std::unordered_set<std::size_t, RowsAt, RowsAt> seen(operand.getN(), RowsAt{&kept},
                                                       RowsAt{&kept});
  for (const Row& row : operand.getRows()) {
    std::vector<std::string_view> fields;
    fields.reserve(positions.size());
    for (const std::size_t position : positions) {
      fields.push_back(position == NO_COLUMN ? std::string_view() : row[position]);
    }
    kept.emplace_back(std::move(fields), &result.getColumns());
    if (!seen.insert(kept.size() - 1).second) {
      kept.pop_back();
    }
  }
  result.reserveRows(kept.size());
  for (Row& row : kept) {
    result.addRow(std::move(row));
  }
  result.bubbleSort();
  return result;
}

}  // namespace raeval
