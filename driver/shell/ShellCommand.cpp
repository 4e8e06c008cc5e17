#include "driver/shell/ShellCommand.h"

#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "driver/Arguments.h"
#include "driver/Expression.h"
#include "driver/shell/LineInput.h"
#include "driver/shell/Session.h"
#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"
#include "store/table/Text.h"

namespace raeval {

namespace {

void put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

extern "C" void onInterrupt(int) {
  requestInterruption();
}

// Ctrl-C abandons the line being typed (the read it interrupts gives up)
// or the statement being evaluated (before its next node), not the session.
void interruptStatements() {
  struct sigaction interrupt = {};
  interrupt.sa_handler = onInterrupt;
  sigemptyset(&interrupt.sa_mask);
  interrupt.sa_flags = 0;  // no SA_RESTART: a read gives up
  sigaction(SIGINT, &interrupt, nullptr);
}

// Where the history is kept: $RAEVAL_HISTORY when set (empty: nowhere),
// else $XDG_STATE_HOME/raeval/history, by default under ~/.local/state.
std::optional<std::string> historyFile() {
  if (const char* chosen = std::getenv("RAEVAL_HISTORY")) {
    return *chosen == '\0' ? std::nullopt : std::optional<std::string>(chosen);
  }
  std::filesystem::path state;
  // A relative XDG_STATE_HOME is to be ignored, as the XDG rules say.
  if (const char* xdg = std::getenv("XDG_STATE_HOME");
      xdg != nullptr && std::filesystem::path(xdg).is_absolute()) {
    state = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    state = std::filesystem::path(home) / ".local" / "state";
  } else {
    return std::nullopt;
  }
  std::error_code error;
  std::filesystem::create_directories(state / "raeval", error);
  return error ? std::nullopt : std::optional((state / "raeval" / "history").string());
}

struct ShellRequest {
  std::vector<std::string> databases;
  Options options;
  bool help = false;
};

std::optional<std::string> readRequest(const std::vector<std::string_view>& arguments,
                                       ShellRequest& request) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    const auto valueOf = [&]() -> std::optional<std::string_view> {
      return i + 1 < arguments.size() ? std::optional(arguments[++i]) : std::nullopt;
    };
    if (optionsEnded || !argument.starts_with('-')) {
      request.databases.emplace_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help") {
      request.help = true;
    } else if (argument == "--no-warnings") {
      request.options.warnings = false;
    } else if (isLimitOption(argument)) {
      if (std::optional<std::string> problem =
              setLimit(argument, valueOf(), request.options.limits)) {
        return problem;
      }
    } else {
      return "unknown option " + quote(argument);
    }
  }
  return std::nullopt;
}

// Reads statements until the input ends or \q: whether every one succeeded.
bool converse(Session& session, LineInput& input) {
  bool allSucceeded = true;
  std::string statement;
  while (!session.ended()) {
    const LineInput::Line line = input.read(!statement.empty());
    if (line.kind == LineInput::Line::Kind::End) {
      break;
    }
    if (line.kind == LineInput::Line::Kind::Abandoned) {
      statement.clear();
      continue;
    }
    // A blank line or a command ends a statement left open: it is run as
    // it stands, so that its error points at the "(" never closed, rather
    // than swallowing the statements that follow.
    const std::string_view text = trim(line.text);
    if (!statement.empty() && (text.empty() || text.starts_with('\\'))) {
      allSucceeded = session.run(statement) && allSucceeded;
      statement.clear();
    }
    // The lines of a statement are one line to the parser, so that its
    // errors point into it.
    statement += (statement.empty() ? "" : " ") + line.text;
    if (!Session::isWhole(statement)) {
      continue;
    }
    input.remember(statement);
    clearInterruption();
    allSucceeded = session.run(statement) && allSucceeded;
    statement.clear();
  }
  if (!statement.empty()) {
    allSucceeded = session.run(statement) && allSucceeded;
  }
  return allSucceeded;
}

}  // namespace

int shellCommand(const std::vector<std::string_view>& arguments) {
  ShellRequest request;
  if (const std::optional<std::string> problem = readRequest(arguments, request)) {
    put(stderr, "raeval: " + *problem + "\n" + std::string(SHELL_USAGE));
    return 2;
  }
  if (request.help) {
    put(stdout, SHELL_USAGE);
    return 0;
  }
  Session session([](std::string_view text) { put(stdout, text); },
                  [](std::string_view text) { put(stderr, text); }, request.options);
  try {
    for (const std::string& path : request.databases) {
      session.read(path);
    }
  } catch (const Error& error) {
    put(stderr, describe(error));
    return 1;
  }
  const bool terminal = isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0;
  std::unique_ptr<LineInput> input;
  if (terminal) {
    std::setlocale(LC_CTYPE, "");
    interruptStatements();
    input = terminalInput([&session] { return session.words(); }, historyFile());
  } else {
    input = scriptInput();
  }
  return converse(session, *input) ? 0 : 1;
}

}  // namespace raeval
