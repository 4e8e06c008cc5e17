// The shell sessions of README.md and of the manual's pages in doc/ show
// exactly what their commands print. A new user copies them first, and
// output that has moved on since they were written reads as a bug. Each ```text block that holds "$
// " lines is a session: every "$ command" line is run, in order, by `sh -c` in a fresh copy of the
// examples (as examples/) with `raeval` the program just built, and its standard output and error
// together must be the lines shown under it, up to the next command or the end of the block.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Process.h"

namespace raeval {
namespace {

using namespace raeval::testing;

struct ShownCommand {
  int line = 0;       // of the "$ " line in the file, from 1
  std::string text;   // after "$ "
  std::string shown;  // the lines under it, each ended by a line feed
};

struct Session {
  int line = 0;  // of the opening fence
  std::vector<ShownCommand> commands;
};

struct Sessions {
  std::vector<Session> sessions;
  std::vector<std::string> problems;  // blocks that cannot be checked as written
};

// The sessions of a Markdown text: its ```text blocks that hold a "$ " line.
// Other blocks are left alone. A session must begin with a command, since
// lines shown before it would be checked against nothing.
Sessions sessionsOf(const std::string& markdown) {
  Sessions found;
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < markdown.size();) {
    const std::size_t end = markdown.find('\n', start);
    lines.push_back(markdown.substr(start, end == std::string::npos ? end : end - start));
    start = end == std::string::npos ? markdown.size() : end + 1;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].starts_with("```")) {
      continue;
    }
    const int fence = static_cast<int>(i) + 1;
    const bool text = lines[i] == "```text";
    std::vector<std::string> body;
    for (++i; i < lines.size() && !lines[i].starts_with("```"); ++i) {
      body.push_back(lines[i]);
    }
    if (i == lines.size()) {
      found.problems.push_back("line " + std::to_string(fence) + ": the block is never closed");
      break;
    }
    bool hasCommand = false;
    for (const std::string& line : body) {
      hasCommand |= line.starts_with("$ ");
    }
    if (!text || !hasCommand) {
      continue;
    }
    if (!body.front().starts_with("$ ")) {
      found.problems.push_back("line " + std::to_string(fence + 1) +
                               ": output shown before the session's first command");
      continue;
    }
    Session session{fence, {}};
    for (std::size_t k = 0; k < body.size(); ++k) {
      if (body[k].starts_with("$ ")) {
        session.commands.push_back({fence + 1 + static_cast<int>(k), body[k].substr(2), ""});
      } else {
        session.commands.back().shown += body[k] + "\n";
      }
    }
    found.sessions.push_back(session);
  }
  return found;
}

TEST(Readme, SessionsAreTheTextBlocksThatHoldCommands) {
  const std::string markdown =
      "# Title\n"
      "```sh\n"
      "$ not checked: a sh block is for copying\n"
      "```\n"
      "```text\n"
      "raeval: error: a message, shown without a command\n"
      "```\n"
      "```text\n"
      "$ first\n"
      "$ second\n"
      "one\n"
      "\n"
      "two\n"
      "$ third\n"
      "\n"
      "```\n"
      "Prose with $ in it.\n"
      "```text\n"
      "$ fourth\n"
      "```\n";
  const Sessions found = sessionsOf(markdown);
  EXPECT_TRUE(found.problems.empty());
  ASSERT_EQ(found.sessions.size(), 2u);
  EXPECT_EQ(found.sessions[0].line, 8);
  const struct {
    int line;
    std::string text, shown;
  } expected[] = {
      {9, "first", ""},
      {10, "second", "one\n\ntwo\n"},
      {14, "third", "\n"},  // an empty last line is output too
      {19, "fourth", ""},
  };
  std::vector<ShownCommand> commands = found.sessions[0].commands;
  commands.insert(commands.end(), found.sessions[1].commands.begin(),
                  found.sessions[1].commands.end());
  ASSERT_EQ(commands.size(), std::size(expected));
  for (std::size_t i = 0; i < commands.size(); ++i) {
    EXPECT_EQ(commands[i].line, expected[i].line) << expected[i].text;
    EXPECT_EQ(commands[i].text, expected[i].text);
    EXPECT_EQ(commands[i].shown, expected[i].shown) << expected[i].text;
  }
}

TEST(Readme, BlocksThatCannotBeCheckedAreReported) {
  const struct {
    std::string markdown, problem;
  } cases[] = {
      {"```text\noutput first\n$ command\n```\n", "line 2: output shown before"},
      {"text\n```text\n$ command\n", "line 2: the block is never closed"},
  };
  for (const auto& c : cases) {
    const Sessions found = sessionsOf(c.markdown);
    ASSERT_EQ(found.problems.size(), 1u) << c.markdown;
    EXPECT_TRUE(found.problems[0].starts_with(c.problem)) << found.problems[0];
    EXPECT_TRUE(found.sessions.empty()) << c.markdown;
  }
}

// The README, then each page of the manual, in the order of their names.
std::vector<std::filesystem::path> manualPages() {
  std::vector<std::filesystem::path> pages;
  for (const auto& entry : std::filesystem::directory_iterator(RAEVAL_DOC_DIR)) {
    if (entry.path().extension() == ".md") {
      pages.push_back(entry.path());
    }
  }
  std::sort(pages.begin(), pages.end());
  pages.insert(pages.begin(), RAEVAL_README);
  return pages;
}

// Runs the sessions of the page at `path`, named `name` in failures.
void checkSessions(const std::filesystem::path& path, const std::string& name) {
  const Sessions found = sessionsOf(readAll(path));
  for (const std::string& problem : found.problems) {
    ADD_FAILURE() << name << ", " << problem;
  }
  const std::string programFolder = std::filesystem::path(RAEVAL_BINARY).parent_path().string();
  for (const Session& session : found.sessions) {
    // Each session starts afresh, as a reader trying it would; the captured
    // output stays outside the folder the commands see.
    const TemporaryFolder folder, capture;
    std::filesystem::copy(RAEVAL_EXAMPLES_DIR, folder / "examples",
                          std::filesystem::copy_options::recursive);
    const std::filesystem::path printed = capture / "printed";
    for (const ShownCommand& command : session.commands) {
      const std::string shell = "cd " + shellQuoted(folder.get().string()) +
                                " && PATH=" + shellQuoted(programFolder) + ":\"$PATH\" LC_ALL=C" +
                                " sh -c " + shellQuoted(command.text) + " </dev/null >" +
                                shellQuoted(printed.string()) + " 2>&1";
      const int raw = std::system(shell.c_str());
      const std::string actual = readAll(printed);
      if (actual != command.shown) {
        ADD_FAILURE() << name << ":" << command.line << ": $ " << command.text << "\n--- shown:\n"
                      << command.shown << "--- printed (exit status "
                      << (WIFEXITED(raw) ? WEXITSTATUS(raw) : -1) << "):\n"
                      << actual << "---";
      }
    }
  }
}

TEST(Readme, SessionsShowWhatTheCommandsPrint) {
  ASSERT_FALSE(sessionsOf(readAll(RAEVAL_README)).sessions.empty())
      << "README.md shows no shell session";
  for (const std::filesystem::path& page : manualPages()) {
    const std::string name =
        page == RAEVAL_README ? "README.md" : "doc/" + page.filename().string();
    checkSessions(page, name);
  }
}

}  // namespace
}  // namespace raeval
