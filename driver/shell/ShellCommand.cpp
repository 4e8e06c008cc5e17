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
#include "driver/shell/LineInput.h"
#include "driver/shell/Session.h"
#include "store/files/Files.h"
#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"
#include "store/table/Text.h"

namespace raeval {

namespace {

extern "C" void onInterrupt(int) {
  ctrlC.store(true);
}

// Ctrl-C abandons the line being typed (the read it interrupts gives up)
// or the statement being evaluated (within a few thousand rows), not the
// session.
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

// The input of a session: a terminal, where Ctrl-C abandons a line or a
// statement, or a script.
std::unique_ptr<LineInput> inputFor(const Session& session) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    return scriptInput();
  }
  std::setlocale(LC_CTYPE, "");
  interruptStatements();
  return terminalInput([&session] { return session.words(); }, historyFile());
}

// Reads statements until the input ends or \q: whether every one succeeded.
bool converse(Session& session, LineInput& input) {
  bool allSucceeded = true;
  StatementReader reader;
  while (!session.ended()) {
    const LineInput::Line line = input.read(reader.open());
    if (line.kind == LineInput::Line::Kind::End) {
      break;
    }
    if (line.kind == LineInput::Line::Kind::Abandoned) {
      reader.abandon();
      continue;
    }
    for (const StatementReader::Statement& statement : reader.add(line.text)) {
      if (statement.whole) {
        input.remember(statement.text);
        ctrlC.store(false);
      }
      allSucceeded = session.run(statement.text) && allSucceeded;
      if (session.ended()) {
        return allSucceeded;
      }
    }
  }
  if (const std::optional<StatementReader::Statement> statement = reader.finish()) {
    allSucceeded = session.run(statement->text) && allSucceeded;
  }
  return allSucceeded;
}

}  // namespace

int shellCommand(const std::vector<std::string_view>& arguments, const Sink& out, const Sink& err) {
  CommandLine line;
  Options options;
  std::optional<std::string> problem = line.read(arguments, {commonOptions(), operatorsOption()});
  if (!problem) {
    problem = readCommonOptions(line, options);
  }
  if (!problem) {
    problem = readOperatorsOption(line, options);
  }
  // A database that cannot be read is an error before the session starts.
  return runSubcommand(SHELL_USAGE, problem, line.has("--help"), out, err, 1, [&] {
    SystemFiles files;
    options.interruption = &ctrlC;
    Session session(out, err, options, &files);
    for (const std::string_view path : line.operands()) {
      session.read(std::string(path));
    }
    return converse(session, *inputFor(session)) ? 0 : 1;
  });
}

}  // namespace raeval
