/*
 * Declares the entry point of the diff subcommand and holds the usage text that its implementation
 * hands to the shared subcommand runner.
 */
#pragma once

#include <string_view>
#include <vector>

#include "store/files/Source.h"

namespace raeval {

// Nothing ties this text to the option lists that readRequest reads: an option added, renamed or
// dropped there must be changed here by hand. The adjacent literals join into one string, so each
// line has to end in its own newline. Being inline, the constant is one object across all the
// sources that include it.
inline constexpr std::string_view DIFF_USAGE =
    "usage: raeval diff [OPTIONS] EXPECTED ACTUAL\n"
    "\n"
    "Evaluates the queries on the first lines of EXPECTED (the model answer)\n"
    "and ACTUAL (the answer checked) over each database, and tells whether\n"
    "their results are the same. Where they differ, it shrinks the database\n"
    "to the smallest one found on which they still differ. Exit status 0: the\n"
    "same everywhere; 1: different somewhere; 2: trouble.\n"
    "\n"
    "Options, anywhere before --; one that takes a value also as --name=VALUE:\n"
    "  --db DATABASE  a database to evaluate both over (repeatable); without\n"
    "                 one, the relations of ACTUAL, or else of EXPECTED\n"
    "  --bag          count repeated rows\n"
    "  --ordered      compare the results row by row, repeats included\n"
    "  --names        the column names count too\n"
    "  --no-shrink    find no counterexample\n"
    "  --counterexample FILE\n"
    "                 write the counterexample to FILE too\n"
    "  --verbose      say how many evaluations the shrinking took\n"
    "  --row-limit N, --column-limit N, --operators LIST, --no-warnings\n"
    "                 as for raeval itself\n"
    "  --help         show this text\n";

// `raeval diff`, the arguments after "diff": its report written to `out`,
// its messages to `err`; the exit status.
int diffCommand(const std::vector<std::string_view>& arguments, const Sink& out, const Sink& err);

}  // namespace raeval
