#include "operators/Project.h"

#include <functional>
#include <unordered_set>

#include "driver/Create.h"
#include "operators/ColumnNames.h"
#include "store/Diagnostics.h"
#include "store/Text.h"

namespace raeval {

Project::Project(std::string_view arguments, ParseContext& context)
    : warnings(context.getWarnings()) {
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

Error noSuchColumn(std::string_view name, const Columns& columns) {
  if (name.empty()) {
    return Error("project: a column name is empty; is there a comma too many?", name);
  }
  const std::vector<std::string> names = namesOf(columns);
  return Error("project: no column is named " + quote(name) + " (the columns are " +
                   quotedList(names) + ")" + didYouMean(name, names),
               name);
}

}  // namespace

Relation Project::getRelation() const {
  const Relation operand = expr->getRelation();
  const Columns& source = operand.getColumns();
  std::vector<std::size_t> positions;
  Columns columns;
  for (const std::string_view name : names) {
    const std::size_t position = lastColumnNamed(source, name);
    if (position == NO_COLUMN) {
      throw noSuchColumn(name, source);
    }
    if (const std::size_t count = countNamed(source, name); count > 1) {
      warnings.add(WarningKind::AmbiguousName,
                   quote(name) + " names " + std::to_string(count) +
                       " columns; project takes the last of them",
                   name);
    }
    positions.push_back(position);
    columns.push_back(source[position]);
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
      fields.push_back(row[position]);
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
