#pragma once

#include <string_view>
#include <vector>

#include "store/files/Source.h"

namespace raeval {

inline constexpr std::string_view SHELL_USAGE =
    "usage: raeval shell [OPTIONS] [DATABASE...]\n"
    "\n"
    "Holds the relations of each DATABASE and reads statements: queries, whose\n"
    "results it shows, NAME = QUERY, which keeps a result as relation NAME, and\n"
    "commands (\\help lists them). On a terminal it edits lines and keeps a\n"
    "history in $XDG_STATE_HOME/raeval/history (an empty RAEVAL_HISTORY keeps\n"
    "none); otherwise it reads a script from standard input and exits 1 when a\n"
    "statement failed.\n"
    "\n"
    "Options, anywhere before --; one that takes a value also as --name=VALUE:\n"
    "  --row-limit N, --column-limit N, --operators LIST, --no-warnings\n"
    "                 as for raeval itself\n"
    "  --help         show this text\n";

// `raeval shell`, the arguments after "shell": statements read from the
// process's standard input (a terminal or a script), what they print
// written to `out` and `err`; the exit status.
int shellCommand(const std::vector<std::string_view>& arguments, const Sink& out, const Sink& err);

}  // namespace raeval
