/*
 * Puts a new relation name and new column names, matched by position, on a relation whose rows
 * stay as they are. The constructor cuts the renaming into two views, the name and the list, and
 * reads the list once so that a bad one fails at parsing. On evaluation, apply reads the list
 * again, warns when its length differs from the number of columns, and sets the names. Because the
 * node keeps views, the query text must outlive it.
 */
#include "operators/Rename.h"

#include "driver/EvaluationContext.h"

#include <limits>
#include <utility>

#include "operators/ColumnNames.h"
#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"
#include "store/table/Text.h"

namespace raeval {

namespace {

constexpr std::string_view FORM = "rename(E, S(c1, ..., ck))";

}  // namespace

Arguments Rename::split(std::string_view arguments, const ParseContext& context) {
  const auto [operand, renaming] = context.splitInTwo(
      arguments, "rename", "takes an expression and new names: rename(E, S(c1, ..., ck))");
  return {arguments, operand, renaming};
}

Rename::Rename(std::unique_ptr<Expression> operand, const Arguments& arguments,
               ParseContext& context)
    : Expression(arguments.call), expr(std::move(operand)) {
  readNames(arguments.rest, context);
}

void Rename::readNames(std::string_view renaming, const ParseContext& context) {
  const std::optional<ParseContext::Call> call = context.call(renaming);
  // Without a call form there is neither a head nor a list to take, so this must be ruled out
  // before call is dereferenced below.
  if (!call) {
    throw Error("rename needs the new column names in parentheses: " + std::string(FORM), renaming);
  }
  ParseContext::expectNothingAfter(*call);
  newName = call->head;
  list = call->arguments;
  // For its Error, now rather than when evaluated.
  columnNames(list, "rename", context.getLimits().columns);
}

void Rename::warnAboutCount(std::size_t given, std::size_t m, Warnings& warnings) const {
  // Called only when the counts differ, so the two endings cover every case: 2 names for 3 columns
  // gives the first, 4 names for 3 the second.
  warnings.add(WarningKind::RenameCount,
               "rename gives " + counted(given, "name") + " for " + counted(m, "column") +
                   (given < m ? "; the columns without one get an empty name"
                              : "; the names beyond the columns are ignored"),
               list);
}

std::vector<std::string_view> Rename::newColumnNames() const {
  // Read when asked, as when evaluated: see `list`. S() names no column.
  if (trim(list).empty()) {
    return {};
  }
  // The limit was applied to this same text in readNames, so no bound is needed here.
  return columnNames(list, "rename", std::numeric_limits<std::size_t>::max());
}

Relation Rename::apply(Relation&& relation, EvaluationContext& context) const {
  const std::size_t m = relation.getM();
  // Checked against the limit when the node was made.
  const std::vector<std::string_view> names = newColumnNames();
  const std::size_t given = names.size();
  if (given != m) {
    warnAboutCount(given, m, context.warnings());
  }
  relation.setName(newName);
  relation.setColumns(renamed(relation.getColumns(), names));
  return relation;
}

// Works on a copy and replaces only the names. The loop runs over the columns, not the names:
// columns a, b, c under names x, y become x, y and an empty name, while a fourth name would never
// be read.
Columns Rename::renamed(const Columns& columns, const std::vector<std::string_view>& names) {
  Columns result = columns;
  for (std::size_t i = 0; i < result.size(); ++i) {
    result[i].setName(i < names.size() ? std::string(names[i]) : "");
  }
  return result;
}

}  // namespace raeval
