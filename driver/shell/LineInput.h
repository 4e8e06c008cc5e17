#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace raeval {

// Set by the shell's Ctrl-C: it abandons the line being read, or stops the
// statement being evaluated, whose context holds it. Lock-free, so that the
// signal handler may set it.
extern std::atomic<bool> ctrlC;

// Where a shell reads its lines.
class LineInput {
 public:
  virtual ~LineInput() = default;

  // A line read: its text, or that Ctrl-C abandoned it, or the end of the
  // input (Ctrl-D on a terminal).
  struct Line {
    enum class Kind { Text, Abandoned, End };
    Kind kind = Kind::End;
    std::string text;
  };
  // Reads one line; `continuing` when a statement is still open, which a
  // prompt shows.
  virtual Line read(bool continuing) = 0;
  // Keeps a statement run in the history, where there is one.
  virtual void remember(std::string_view statement) = 0;
};

// Standard input read line by line, with no prompt: a script.
std::unique_ptr<LineInput> scriptInput();

// A terminal on standard input and output: a prompt, and where the build
// has libedit, line editing, completion of the words `words` gives, and a
// history kept in the file at `historyPath` (none: kept for the session).
// Ctrl-C (which must reach the process as an interrupting signal, without
// SA_RESTART) abandons the line being typed.
std::unique_ptr<LineInput> terminalInput(std::function<std::vector<std::string>()> words,
                                         std::optional<std::string> historyPath);

// Whether this build edits lines with libedit.
bool editsLines();

}  // namespace raeval
