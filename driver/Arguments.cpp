#include "driver/Arguments.h"

namespace raeval {

std::optional<std::size_t> countIn(std::string_view text) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != text.npos) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(std::stoull(std::string(text)));
}

bool isLimitOption(std::string_view option) {
  return option == "--row-limit" || option == "--column-limit";
}

std::optional<std::string> setLimit(std::string_view option, std::optional<std::string_view> value,
                                    Limits& limits) {
  const bool rows = option == "--row-limit";
  const std::size_t most = rows ? MOST_ROWS : MOST_COLUMNS;
  const std::optional<std::size_t> limit = countIn(value.value_or(""));
  if (!limit || *limit == 0 || *limit > most) {
    return std::string(option) + " takes a number from 1 to " + std::to_string(most) +
           (rows ? ": --row-limit 100000" : ": --column-limit 100");
  }
  (rows ? limits.rows : limits.columns) = *limit;
  return std::nullopt;
}

}  // namespace raeval
