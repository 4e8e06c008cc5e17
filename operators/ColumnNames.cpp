/*
 * Cuts a comma-separated list into trimmed names, stopping with an error once the list holds more
 * than the caller allows.
 */
#include "operators/ColumnNames.h"

#include "store/messages/Error.h"
#include "store/table/Text.h"

namespace raeval {

std::vector<std::string_view> columnNames(std::string_view list, std::string_view keyword,
                                          std::size_t most) {
  std::vector<std::string_view> names;
  std::size_t start = 0;
  while (true) {
    if (names.size() == most) {
      throw LimitError(std::string(keyword) + " takes at most " + std::to_string(most) +
                           " column names; raise the limit with --column-limit",
                       list);
    }
    // Without a further comma the count stays larger than what is left, so substr takes the whole
    // rest.
    const std::size_t comma = list.find(',', start);
    names.push_back(trim(list.substr(start, comma - start)));
    if (comma == std::string_view::npos) {
      return names;
    }
    start = comma + 1;
  }
}

}  // namespace raeval
