#pragma once

// Everything raeval tells a user besides the result: fatal errors, warnings,
// and the suggestions that come with them. The program and the in-memory
// run print them through this one unit, so they read the same everywhere.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "store/messages/Error.h"

namespace raeval {

// What a warning is about. A run warns at most once for each kind and place.
enum class WarningKind {
  ConstantComparison,   // a comparison that names no column of its relation
  AmbiguousName,        // a term or project name that several columns carry
  DifferentColumns,     // union or minus over columns of other names or widths
  IncompatibleColumns,  // union or minus over unlike numbers of columns, or int beside char
  SharedName,           // a product of operands that share a column name, joined by nothing
  RenameCount,          // rename with fewer or more names than columns
  SurplusFields,        // a data line with more fields than its relation's columns
  HeaderLikeLine,       // a data line that looks like a header line
  UnknownType,          // a column type that is neither int nor char(N)
  LiteralForm,          // a literal compared with an int column that is no plain whole number
  TextOrder,            // an ordering comparison of a char column with a number
  NearMatch,            // an EQ that held for no row, where a like literal would have
  RunTogether,          // a literal "a OR b" in a comparison that held for no row
  QuotedLiteral,        // NEQ or an ordering whose quoted literal no field's quotes match
  GroupingParentheses,  // parentheses around a condition, which do not group
  UnseenInComparison,   // an unknown comparison that holds a tab, a no-break space, ...
  Contradiction,        // AND of a comparison and its negation, empty by construction
  QualifiedName,        // a term written R.a that names no column
  FewerFields,          // a data line with fewer fields than its relation's columns
  IntField,             // a field of an int column that is no plain whole number
  Separator,            // a field holding a tab, or a line split by tabs or ";"
  BlankLine,            // a data line of blanks only
  AfterBlock,           // a line right after a block's end that reads like more rows
  SecondHeader,         // a second header line of a relation the query names
  SecondQuery,          // a second line that is a query too
};

// Something legal that is almost always a mistake. The run's result is what
// it would be without it. `where` is the piece of the query line it is
// about, when it has one.
struct Warning {
  WarningKind kind;
  std::string message;
  std::optional<std::string_view> where;
};

// The warnings of one run, in the order they were found. They are printed
// once the run has ended, after its fatal error if it has one: a warning
// often tells why the run failed.
class Warnings {
 public:
  void add(WarningKind kind, std::string message,
           std::optional<std::string_view> where = std::nullopt);
  const std::vector<Warning>& all() const { return warnings; }

 private:
  std::vector<Warning> warnings;
  // A place in the query line is its address and length; a warning without
  // one (about a line of the database) is told apart by its text.
  std::set<std::tuple<WarningKind, const char*, std::size_t, std::string>> seen;
};

// The standard error text of a fatal error, "raeval: error: MESSAGE", or of
// a warning, "raeval: warning: MESSAGE". When the place is in the query line,
// two more lines show the line, cut to about 80 characters around the
// place, and a line of ^ under it.
std::string describe(const Error& error, std::string_view queryLine = {});
std::string describe(const Warning& warning, std::string_view queryLine);
// Every warning, in the order they were given.
std::string describeAll(const Warnings& warnings, std::string_view queryLine);

// A text as shown on a terminal: tabs become blanks and other control bytes
// "?", so that columns and carets stay in place and nothing reaches the
// terminal as a command.
std::string printable(std::string_view text);

// How many bytes the well-formed UTF-8 character at `at` of `text` takes;
// 0 when none begins there (see unseenCharacters for what is ill-formed).
std::size_t utf8SizeAt(std::string_view text, std::size_t at);

// How many columns a terminal gives `text`: one a character, a UTF-8
// sequence taking one column however many bytes it has.
std::size_t columnsOf(std::string_view text);

// What in `text` the eye cannot see or cannot tell from something else: a
// tab or another control character, a no-break space, a curly quote, a
// minus sign, a letter that is not ASCII, named with their code points, as
// in "a tab (U+0009) and a no-break space (U+00A0)". Empty when there is
// none. Messages that point at a place add it, so that "Sailors" with a
// Cyrillic "a" is not shown as if it were "Sailors".
std::string unseenCharacters(std::string_view text);

// "; did you mean "X"?" for the candidate closest to `name` (equal to it
// ignoring case, or else within a small edit distance), or nothing when
// none is close. Meant for failures: it compares with every candidate.
std::string didYouMean(std::string_view name, const std::vector<std::string>& candidates);

// A count and its noun, in the singular for one: "1 column", "2 columns".
std::string counted(std::size_t count, std::string_view noun);

// Texts joined by ", ", each quoted: "a", "b", "c".
std::string quotedList(const std::vector<std::string>& texts);

}  // namespace raeval
