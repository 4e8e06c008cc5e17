#include "driver/QueryLine.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "driver/Create.h"
#include "store/files/DataLines.h"
#include "store/table/Text.h"

namespace raeval {

namespace {

// How comments begin in the languages users know; raeval has none.
constexpr std::array<std::string_view, 4> commentMarkers{"#", "--", "//", "%"};

std::optional<std::string_view> commentMarkerOf(std::string_view line) {
  line = trim(line);
  for (const std::string_view marker : commentMarkers) {
    if (line.starts_with(marker)) {
      // A slice of the caller's line, not of the table: causeOf passes it on as the error's place,
      // which failureOf and markPlaces keep only when it lies inside the query.
      return line.substr(0, marker.size());
    }
  }
  return std::nullopt;
}

// Whether line 2 is a query: it begins as one, and is no header line of a
// relation whose name begins with an operator's.
bool isQuery(std::string_view line) {
  return beginsWithOperatorCall(line) && !looksLikeHeader(line);
}

constexpr std::string_view MOVE_IT = "; line 2 holds a query: the query must be line 1";

}  // namespace

// Only the balance counts, not the order: "select(R, EQ(a, 1)" gives 2 - 1 = 1, and a text that
// closes more than it opens is negative.
long openedIn(std::string_view text) {
  long depth = 0;
  for (const char c : text) {
    depth += c == '(' ? 1 : c == ')' ? -1 : 0;
  }
  return depth;
}

Error causeOf(const Error& error, const Database& database, std::string_view file) {
  // Comes first, since the tests below make sense only on a file that can be read as lines of
  // text.
  if (const std::optional<std::string> form = database.unreadableForm(file)) {
    return Error(*form);
  }
  const std::string article = file.find_first_of("aeiou") == 0 ? "an " : "a ";
  const std::string_view query = database.getQueryLine();
  const std::string_view second = database.getSecondLine();
  const bool secondIsQuery = isQuery(second);
  if (trim(query).empty()) {
    return Error("the query line (the first line of the " + std::string(file) + ") is empty" +
                 std::string(secondIsQuery ? MOVE_IT : ""));
  }
  if (const std::optional<std::string_view> marker = commentMarkerOf(query)) {
    return Error(
        "the first line must be the query, and this one looks like a comment (it begins "
        "with " +
            quote(*marker) + "); " + article + std::string(file) + " has no comments" +
            std::string(secondIsQuery ? MOVE_IT : ""),
        *marker);
  }
  // A CSV file's header row, names between commas, where a query belongs.
  if (query.find(',') != std::string_view::npos &&
      query.find_first_of("()") == std::string_view::npos) {
    return Error("line 1 reads as the header row of a CSV table (names between commas), where " +
                     article + std::string(file) + " has its query: a CSV table is no " +
                     std::string(file) +
                     "; there, a relation begins with a header line such as R(a int, b "
                     "char(10))",
                 error.where());
  }
  // NAME = QUERY, the shell's named step, written where a query belongs.
  if (const std::size_t equals = query.find('='); equals != std::string_view::npos &&
                                                  equals < query.find('(') &&
                                                  !trim(query.substr(0, equals)).empty()) {
    return Error(
        "line 1 is a named step, NAME = QUERY, which raeval shell runs and the program "
        "does not: give the query alone, or run the steps with raeval shell DATABASE < "
        "FILE",
        error.where());
  }
  // Line 2 closes what line 1 leaves open, and is no header line.
  if (openedIn(query) > 0 && openedIn(second) < 0 && !looksLikeHeader(second)) {
    return Error(
        "the query must be one line: line 1 leaves this \"(\" open and line 2 closes it; "
        "join the two lines",
        error.where());
  }
  // Copied as a plain Error, so a LimitError loses its type here; runOn therefore takes failureOf
  // from the error it caught.
  return error;
}

std::string withQueryLine(std::string_view query, std::string_view text) {
  constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
  const bool marked = text.starts_with(BYTE_ORDER_MARK);
  const std::string_view body = text.substr(marked ? BYTE_ORDER_MARK.size() : 0);
  const std::size_t feed = body.find('\n');
  const std::string_view line =
      withoutLineEnd(body.substr(0, feed == std::string_view::npos ? feed : feed + 1));
  const bool crlf = feed != std::string_view::npos && feed > 0 && body[feed - 1] == '\r';
  const std::string_view rest = looksLikeHeader(line)            ? body
                                : feed == std::string_view::npos ? std::string_view()
                                                                 : body.substr(feed + 1);
  return std::string(marked ? BYTE_ORDER_MARK : "") + std::string(query) + (crlf ? "\r\n" : "\n") +
         std::string(rest);
}

void warnAboutSecondLine(const Database& database, Warnings& warnings) {
  if (isQuery(database.getSecondLine())) {
    warnings.add(WarningKind::SecondQuery,
                 "line 2 is a query too, but only line 1 is read as the query; line 2 is read as a "
                 "line between relation blocks");
  }
}

}  // namespace raeval
