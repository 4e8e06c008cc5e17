#pragma once

#include <string>
#include <string_view>

#include "driver/Engine.h"

namespace raeval {

// The SQL engines a script is written for: SQLite 3.25 or later (for
// window functions), PostgreSQL, and standard SQL with window functions for
// the others, whose texts must compare byte by byte under their default
// collation.
enum class Dialect { Sqlite, Postgresql, Standard };

// A query as an SQL script for `dialect`: the relations it names as CREATE
// TABLE and INSERT statements (unless `withData` is false), then one
// SELECT whose rows, in their order, are exactly raeval's result. An Error
// where a translation cannot be exact: an int field that is no plain whole
// number within 64 bits, a union or minus of operands whose columns SQL
// cannot read as raeval does, a text PostgreSQL cannot store (a NUL byte,
// bytes that are not UTF-8).
// With `explained`, a comment before each common table expression names
// the node of the query whose rows it holds.
std::string sqlScript(const Engine& engine, std::string_view query, bool withData = true,
                      Dialect dialect = Dialect::Sqlite, bool explained = false);

}  // namespace raeval
