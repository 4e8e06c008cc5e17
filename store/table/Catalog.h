#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/table/Relation.h"

namespace raeval {

// Where the relations a query names come from: a database file, whose
// blocks are read once the query has named them all, or relations held in
// memory. Parsing asks for each name as it meets it; evaluation takes the
// relations once every name asked for is at hand.
class Catalog {
 public:
  virtual ~Catalog() = default;

  // Asks for the relation `name`; `place` is where the query names it, for
  // messages, and outlives the catalog's use.
  virtual void want(std::string_view name, std::string_view place) = 0;

  // Where the query names the first relation asked for that the catalog
  // does not hold; none when it holds them all. After the names asked for
  // are at hand.
  virtual std::optional<std::string_view> firstMissing() const = 0;

  // The relation `name`, under no name: its rows and columns. None when
  // the catalog does not hold it. After the names asked for are at hand.
  virtual std::optional<Relation> relation(std::string_view name) const = 0;

  // The names of the relations held, for messages that suggest one.
  virtual std::vector<std::string> relationNames() = 0;
};

}  // namespace raeval
