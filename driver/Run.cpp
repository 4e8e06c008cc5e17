#include "driver/Run.h"

#include <algorithm>
#include <functional>
#include <new>

#include "driver/Create.h"
#include "store/Text.h"

namespace raeval {

namespace {

constexpr std::size_t EXCERPT_WIDTH = 80;

// The query line as shown under a message: control bytes become blanks or
// "?" so that the caret stays under its place and nothing reaches the
// terminal as a command.
std::string printable(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      c = ' ';
    } else if (byte < 0x20 || byte == 0x7f) {
      c = '?';
    }
  }
  return shown;
}

std::string excerpt(std::string_view line, std::size_t offset, std::size_t length) {
  std::size_t begin = 0;
  if (line.size() > EXCERPT_WIDTH && offset > EXCERPT_WIDTH / 4) {
    begin = std::min(offset - EXCERPT_WIDTH / 4, line.size() - EXCERPT_WIDTH);
  }
  const std::size_t end = std::min(line.size(), begin + EXCERPT_WIDTH);
  const std::string before = begin > 0 ? "..." : "";
  const std::string after = end < line.size() ? "..." : "";
  const std::size_t carets =
      std::max<std::size_t>(1, std::min(length, end - std::min(end, offset)));
  return "  " + before + printable(line.substr(begin, end - begin)) + after + "\n  " +
         std::string(before.size() + offset - begin, ' ') + std::string(carets, '^') + "\n";
}

}  // namespace

std::string describe(const Error& error, std::string_view queryLine) {
  std::string text = "raeval: error: " + std::string(error.what()) + "\n";
  const std::optional<std::string_view>& where = error.where();
  const std::less_equal<const char*> before;
  if (where && before(queryLine.data(), where->data()) &&
      before(where->data() + where->size(), queryLine.data() + queryLine.size())) {
    text += excerpt(queryLine, static_cast<std::size_t>(where->data() - queryLine.data()),
                    where->size());
  }
  return text;
}

Relation evaluate(Database& database, std::string& output) {
  const std::string_view queryLine = database.getQueryLine();
  if (trim(queryLine).empty()) {
    throw Error("the query line (the first line of the database file) is empty");
  }
  ParseContext context(database, queryLine, output);
  const std::unique_ptr<Expression> root = create(queryLine, context);
  return root->getRelation();
}

RunResult run(std::string_view databaseText) {
  RunResult outcome;
  TextSource source(databaseText);
  try {
    Database database(source);
    try {
      const Relation result = evaluate(database, outcome.output);
      outcome.result.reserve(databaseText.size() + 64);
      writeResult(source, result, [&](std::string_view text) { outcome.result.append(text); });
    } catch (const Error& error) {
      outcome.error = describe(error, database.getQueryLine());
    }
  } catch (const std::bad_alloc&) {
    outcome.result.clear();
    outcome.error = describe(Error("out of memory"));
  }
  return outcome;
}

}  // namespace raeval
