/*
 * Gives the rest of the driver the grade subcommand as one function, plus the usage text which
 * that function hands to runSubcommand along with any problem found in the arguments and whether
 * --help was given. Option reading, the loading of key and databases, the workers and the reports
 * all stay behind the function, so a caller passes just the arguments and two sinks.
 */
#pragma once

#include <string_view>
#include <vector>

#include "store/files/Source.h"

namespace raeval {

// Written by hand, not built from the option table in readRequest, so an option, default or exit
// status changed there must be changed here too. The adjacent literals join into one string, so
// each line needs its own \n. At least one database is required, but --hidden-db alone is enough;
// --jobs defaults to 1 when the number of cores is reported as 0.
inline constexpr std::string_view GRADE_USAGE =
    "usage: raeval grade [OPTIONS] --key KEYDIR --db DATABASE... SUBMISSION...\n"
    "\n"
    "Grades each SUBMISSION, a student's folder holding an answer file for\n"
    "each question of KEYDIR (q3.ra answers q3.ra), against the model answers\n"
    "over each DATABASE, and reports every student's points. Exit status 0\n"
    "when grading ran, whatever the grades; 2 on trouble.\n"
    "\n"
    "Options, anywhere before --; one that takes a value also as --name=VALUE:\n"
    "  --key KEYDIR       the questions: each NAME.ra holds the model answer on\n"
    "                     its first line, then rules (also:, forbid:, require:,\n"
    "                     points:, bag, ordered, names, lenient); all.rules\n"
    "                     holds rules for every question\n"
    "  --db DATABASE      a database the answers are graded over (repeatable)\n"
    "  --hidden-db DATABASE\n"
    "                     one too, whose name, rows and counterexamples no report\n"
    "                     or feedback shows (repeatable)\n"
    "  --format FORMAT    text (the default), jsonl, csv, tap, gradebook (CSV, a\n"
    "                     row a student), or the results.json of one SUBMISSION\n"
    "                     for gradescope or prairielearn\n"
    "  --output PATH      write the report to PATH, whole or not at all, rather\n"
    "                     than to standard output\n"
    "  --feedback DIR     write DIR/STUDENT/QUESTION.txt for each answer that\n"
    "                     is not ok, or that raeval warns about\n"
    "  --no-expected-rows keep the model answer's rows out of the feedback\n"
    "  --timeout SECONDS  the most one evaluation may take (default 5)\n"
    "  --memory MB        the most memory one worker may take (default 1024)\n"
    "  --jobs N           workers at once (default: the number of cores)\n"
    "  --row-limit N, --column-limit N, --no-warnings\n"
    "                     as for raeval itself\n"
    "  --help             show this text\n";

// `raeval grade`, the arguments after "grade": its report written to
// `out`, its messages to `err`; the exit status.
int gradeCommand(const std::vector<std::string_view>& arguments, const Sink& out, const Sink& err);

}  // namespace raeval
