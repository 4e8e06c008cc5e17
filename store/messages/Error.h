#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace raeval {

// A fatal error: the run stops, prints the message and writes no result.
// `where` is the piece of the query line the mistake is in, when it has one;
// it may be empty and still mark a place (a missing name between two commas).
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, std::optional<std::string_view> where = std::nullopt)
      : std::runtime_error(message), place(where) {}

  const std::optional<std::string_view>& where() const { return place; }

 private:
  std::optional<std::string_view> place;
};

// A fatal error that a relation passes a row or column limit: what a larger
// limit, or a query that keeps fewer rows or columns, would mend.
class LimitError : public Error {
 public:
  using Error::Error;
};

}  // namespace raeval
