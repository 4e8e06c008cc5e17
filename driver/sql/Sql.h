#pragma once

#include <string>
#include <string_view>

#include "driver/Engine.h"

namespace raeval {

// A query as an SQL script for SQLite (3.25 or later, for window
// functions): the relations it names as CREATE TABLE and INSERT
// statements (unless `withData` is false), then one SELECT whose rows, in
// their order, are exactly raeval's result. An Error where a translation
// cannot be exact: an int field that is no plain whole number within 64
// bits, a union or minus of operands whose columns differ in type.
std::string sqlScript(const Engine& engine, std::string_view query, bool withData = true);

}  // namespace raeval
