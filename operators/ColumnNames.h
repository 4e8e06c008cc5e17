#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace raeval {

// The column names of a project or rename: `list` split at every comma (no
// parenthesis protects one), each name trimmed. An Error at `list` when it
// holds more than `most` names. The names are views into `list`, so that a
// message can point at each.
std::vector<std::string_view> columnNames(std::string_view list, std::string_view keyword,
                                          std::size_t most);

}  // namespace raeval
