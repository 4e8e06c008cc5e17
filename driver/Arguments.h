#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "store/table/Limits.h"

namespace raeval {

// What the program and its subcommands read alike from a command line.

// The count that `text` writes, digits alone, no more than eighteen of
// them, so that it fits in 64 bits.
std::optional<std::size_t> countIn(std::string_view text);

// Whether `option` is --row-limit or --column-limit.
bool isLimitOption(std::string_view option);

// Sets the limit that `option` (see isLimitOption) names to `value`, the
// argument after it (none at the end of the command line): a number from 1
// to the most raeval takes. The usage error to report when it is not.
std::optional<std::string> setLimit(std::string_view option, std::optional<std::string_view> value,
                                    Limits& limits);

}  // namespace raeval
