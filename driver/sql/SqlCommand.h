/*
 * Declares the entry point of the sql subcommand and the usage text it hands to runSubcommand. The
 * caller supplies both sinks: the script goes to `out` unless RESULT names a file, and the
 * warnings go to `err`.
 */
#pragma once

#include <string_view>
#include <vector>

#include "store/files/Source.h"

namespace raeval {

// The options here are matched by hand with the list in sqlCommand and its dialect names, so a
// change to one needs the same change in the other. Being inline, the constant can be included
// from several sources and stay one object.
inline constexpr std::string_view SQL_USAGE =
    "usage: raeval sql [OPTIONS] DATABASE [RESULT]\n"
    "\n"
    "Writes the query on the first line of DATABASE as an SQL script: the\n"
    "relations it names as CREATE TABLE and INSERT statements, then one\n"
    "SELECT whose rows, in their order, are exactly raeval's result. RESULT -\n"
    "or none: standard output; DATABASE - reads standard input.\n"
    "\n"
    "Options, anywhere before --; one that takes a value also as --name=VALUE:\n"
    "  -q, --query TEXT\n"
    "                 translate TEXT in place of line 1\n"
    "  --no-data      write the SELECT alone, without the tables\n"
    "  --explain      say, in a comment before each part of the SELECT, which\n"
    "                 node of the query it holds the rows of\n"
    "  --dialect DIALECT\n"
    "                 sqlite (the default; SQLite 3.25 or later), postgresql, or\n"
    "                 standard (SQL with window functions; untested)\n"
    "  --row-limit N, --column-limit N, --no-warnings\n"
    "                 as for raeval itself\n"
    "  --help         show this text\n";

// `raeval sql`, the arguments after "sql": the exit status (0, or 1 after
// an error; 2 for a command line it cannot read).
int sqlCommand(const std::vector<std::string_view>& arguments, const Sink& out, const Sink& err);

}  // namespace raeval
