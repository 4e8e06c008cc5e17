// raeval shell: scripts piped through it, and a session on a terminal.

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Process.h"
#include "driver/shell/LineInput.h"

namespace raeval {
namespace {

using namespace raeval::testing;
namespace fs = std::filesystem;

const std::string SAILORS =
    "Sailors(sid int, sname char(10))\n22,Dustin\n31,Lubber\n58,Rusty\n\n"
    "Reserves(sid int, bid int)\n22,101\n22,102\n31,102\n58,103\n\n"
    "Boats(bid int, color char(8))\n101,red\n102,green\n103,red\n";

class Shell : public ::testing::Test {
 protected:
  void SetUp() override { writeAll(folder / "sailors.db", SAILORS); }

  // Runs the shell over sailors.db with `script` on standard input.
  Outcome script(const std::string& text, const std::string& databases = "sailors.db") {
    writeAll(folder / "script.ra", text);
    return runRaeval(folder, "shell " + databases + " < script.ra");
  }

  TemporaryFolder folder;
};

TEST_F(Shell, RunsNamedStepsOverLinesAndReusesThem) {
  // Sailors who reserved both a red and a green boat, step by step.
  const Outcome outcome = script(
      "RedBoats = project(select(Boats, EQ(color, red)), bid)\n"
      "Red = project(select(product(Reserves, rename(RedBoats, B(b))),\n"
      "                     EQ(bid, b)),\n"
      "              sid)\n"
      "Green = project(select(product(Reserves, rename(select(Boats, EQ(color, green)), "
      "B(b, c))), EQ(bid, b)), sid)\n"
      "minus(Red, minus(Red, Green))\n");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out,
            "RedBoats(bid int): 2 rows\n"
            "Red(sid int): 2 rows\n"
            "Green(sid int): 2 rows\n"
            "sid\n---\n22\n(1 row)\n");
}

TEST_F(Shell, RunsEachCommand) {
  writeAll(folder / "more.db", "Boats(bid int, color char(8))\n104,blue\n\nExtra(x int)\n1\n");
  const Outcome outcome = script(
      "\\d\n"
      "\\d Boats\n"
      "\\format csv\n"
      "select(Boats, EQ(color, red))\n"
      "\\explain project(Boats, color)\n"
      "\\read more.db\n"
      "\\format table\n"
      "Boats\n"
      "\\save saved.db\n"
      "\\help\n"
      "\\q\n"
      "Boats\n");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  const std::string& out = outcome.out;
  EXPECT_TRUE(
      out.starts_with("name     | columns                   | rows\n"
                      "---------+---------------------------+-----\n"
                      "Boats    | (bid int, color char(8))  | 3\n"))
      << out;
  EXPECT_NE(out.find("Boats(bid int, color char(8)): 3 rows\nbid | color\n"), std::string::npos);
  EXPECT_NE(out.find("\nbid,color\n101,red\n103,red\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nproject(…, color)"), std::string::npos) << out;
  EXPECT_NE(out.find("\nbid | color\n----+------\n104 | blue\n(1 row)\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("\\explain QUERY"), std::string::npos) << out;
  // \q ends the session: the statement after it is not run.
  EXPECT_TRUE(out.ends_with("\\q               end the session (so does Ctrl-D)\n")) << out;
  EXPECT_EQ(outcome.err,
            "raeval: note: relation \"Boats\" of \"more.db\" replaces the one held before\n");
  // The saved file runs as a database: its first line the last query.
  const Outcome saved = runRaeval(folder, "saved.db -");
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_TRUE(saved.out.starts_with("Boats\n")) << saved.out;
  EXPECT_TRUE(saved.out.ends_with("\n\n(bid int, color char(8))\n104,blue\n\n")) << saved.out;
}

TEST_F(Shell, GoesOnAfterErrorsAndExitsWith1WhenAStatementFailed) {
  const Outcome outcome = script(
      "project(Sailor, sid)\n"
      "\\d Nothing\n"
      "\\format xml\n"
      "\\bogus\n"
      "\\q now\n"
      "X = project(Sailors, nosuch)\n"
      "Sailors = project(Sailors, sid)\n"
      "select(Sailors, FOO(sid, 1))\n"
      "Sailors\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out,
            "Sailors(sid int): 3 rows\n"
            "SYNTAX ERROR! - unknown comparison: \"FOO(sid, 1)\"\n"
            "sid\n---\n(0 rows)\n"
            "sid\n---\n22\n31\n58\n(3 rows)\n");
  const std::string& err = outcome.err;
  EXPECT_NE(err.find("raeval: error: relation \"Sailor\" is not in the database file; did you "
                     "mean \"Sailors\"?\n  project(Sailor, sid)\n          ^^^^^^\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("raeval: error: no relation \"Nothing\" is held"), std::string::npos);
  EXPECT_NE(err.find("raeval: error: \\format takes one of"), std::string::npos);
  EXPECT_NE(err.find("raeval: error: unknown command \\bogus"), std::string::npos);
  EXPECT_NE(err.find("raeval: error: \\q takes nothing after it, and the session goes on"),
            std::string::npos);
  EXPECT_NE(err.find("raeval: note: \"Sailors\" replaces the relation"), std::string::npos);

  // A statement left open ends at a blank line or a command, as an error
  // at its "(": the statements after it run.
  const Outcome open = script("project(Boats, bid\n\nBoats\nproject(Boats,\n\\d Boats\n= Boats\n");
  EXPECT_EQ(open.status, 1);
  EXPECT_EQ(open.err,
            "raeval: error: this \"(\" is never closed; add the \")\" that closes it\n"
            "  project(Boats, bid\n         ^\n"
            "raeval: error: this \"(\" is never closed; add the \")\" that closes it\n"
            "  project(Boats,\n         ^\n"
            "raeval: error: NAME = QUERY needs the name before \"=\"\n");
  EXPECT_TRUE(open.out.starts_with("bid | color\n")) << open.out;
  EXPECT_NE(open.out.find("Boats(bid int, color char(8)): 3 rows\n"), std::string::npos);

  // What other languages write, told in the shell's own terms; a line begun
  // with "#" is a comment.
  const Outcome borrowed = script(
      "# steps\nquit\nexit\nA := select(Boats, EQ(bid, 101))\nB == Boats\n"
      "C <- project(Boats, bid)\n  # indented\nproject(Boats, bid)\n");
  EXPECT_EQ(borrowed.status, 1);
  EXPECT_EQ(borrowed.err,
            "raeval: error: \"quit\" is no statement: \\q ends the session (so does Ctrl-D)\n"
            "raeval: error: \"exit\" is no statement: \\q ends the session (so does Ctrl-D)\n"
            "raeval: error: NAME = QUERY is written with one \"=\" alone: A = select(Boats, "
            "EQ(bid, 101))\n"
            "raeval: error: NAME = QUERY is written with one \"=\" alone: B = Boats\n"
            "raeval: error: NAME = QUERY is written with \"=\": C = project(Boats, bid)\n");
  EXPECT_EQ(borrowed.out, "bid\n---\n101\n102\n103\n(3 rows)\n");

  // A script given where a database goes, and a session of no database.
  writeAll(folder / "steps.ra", "Red = select(Boats, EQ(color, red))\nproject(Red, bid)\n");
  const Outcome asDatabase = script("Boats\n", "sailors.db steps.ra");
  EXPECT_EQ(asDatabase.status, 1);
  EXPECT_EQ(asDatabase.err,
            "raeval: error: \"steps.ra\" holds statements, not relations: a script is read from "
            "standard input, raeval shell DATABASE < steps.ra\n");
  const Outcome none = script("Boats\n", "");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err,
            "raeval: error: no relation is held, so no query can be evaluated: give a database "
            "file, raeval shell DATABASE, or read one with \\read FILE\n");

  // The database the session read is not written over unless \save! says so.
  const std::string database = readAll(folder / "sailors.db");
  const Outcome over = script("Boats\n\\save sailors.db\n\\format csv\n\\save other.db\n");
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.err,
            "raeval: error: \"sailors.db\" is the database file \"sailors.db\" the session read: "
            "\\save! sailors.db writes over it\n"
            "raeval: warning: \\save writes a database file, whatever \\format says\n");
  EXPECT_EQ(readAll(folder / "sailors.db"), database);
  EXPECT_TRUE(readAll(folder / "other.db").starts_with("Boats\n"));
  EXPECT_EQ(script("Boats\n\\save! sailors.db\n").status, 0);
  EXPECT_NE(readAll(folder / "sailors.db"), database);
  writeAll(folder / "sailors.db", database);

  EXPECT_EQ(script("Sailors\n").status, 0);
  const Outcome unreadable = script("Sailors\n", "sailors.db missing.db");
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_TRUE(unreadable.err.starts_with("raeval: error: cannot read database file \"missing.db\""))
      << unreadable.err;
  EXPECT_EQ(unreadable.out, "");
}

// Scripts of natural mistakes: each names its cause.
TEST_F(Shell, TellsWhatAStatementWasMeantAs) {
  const struct {
    std::string databases, script;
    std::string err;  // a fragment of standard error
    std::string out;  // standard output, whole
  } cases[] = {
      {"sailors.db", "Red = select(Boats, EQ(color, red))\nproject($Red, bid)\n",
       "raeval: error: relation \"$Red\" is not in the database file: a relation or a step is "
       "named without $, write Red\n",
       "Red(bid int, color char(8)): 2 rows\n"},
      {"sailors.db", "rename(Boats, B(id, c))\nproject(B, id)\n",
       "raeval: note: \"B\" is the name a rename of an earlier statement gave its result, which "
       "that statement showed and kept under no name: keep it as a step, B = rename(Boats, B(id, "
       "c))\n",
       "id  | c\n----+------\n101 | red\n102 | green\n103 | red\n(3 rows)\n"},
      // A database file given as the script: the session ends at its first
      // header line rather than fail on every data line.
      {"", SAILORS,
       "raeval: error: this statement is a relation's header line: the shell reads statements, "
       "and a database file is given as raeval shell DATABASE or read with \\read FILE; the "
       "session ends here\n",
       ""},
  };
  for (const auto& c : cases) {
    const Outcome outcome = script(c.script, c.databases);
    EXPECT_EQ(outcome.status, 1) << c.script;
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << c.script << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.script;
  }
  // A rename's name used where the rename itself is, is no mistake.
  const Outcome renamed = script("project(rename(Boats, B(id, c)), id)\n");
  EXPECT_EQ(renamed.err, "");
  EXPECT_EQ(renamed.status, 0);
}

// A session on a pseudo-terminal: what it prints, up to `until` or a few
// seconds, with `keys` typed once the prompt shows.
class Terminal {
 public:
  // raeval shell with `arguments`.
  explicit Terminal(const TemporaryFolder& folder,
                    std::vector<std::string> arguments = {"sailors.db"}) {
    arguments.insert(arguments.begin(), {RAEVAL_BINARY, "shell"});
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
      setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
      unsetenv("RAEVAL_HISTORY");
      if (chdir(folder.get().c_str()) != 0) {
        _exit(127);
      }
      execv(RAEVAL_BINARY, argv.data());
      _exit(127);
    }
  }
  ~Terminal() {
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // What the session prints from the last call on, up to and with `until`
  // (or all it prints within ten seconds, or until it ends); what follows
  // is kept for the next call.
  std::string readUntil(const std::string& until) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pending.find(until) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd ready{master, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) {
        continue;
      }
      char bytes[4096];
      const ssize_t count = read(master, bytes, sizeof bytes);
      if (count <= 0) {
        break;
      }
      pending.append(bytes, static_cast<std::size_t>(count));
    }
    const std::size_t found = pending.find(until);
    const std::size_t end = found == std::string::npos ? pending.size() : found + until.size();
    std::string seen = pending.substr(0, end);
    pending.erase(0, end);
    return seen;
  }
  void type(const std::string& keys) {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

 private:
  int master = -1;
  pid_t pid = -1;
  std::string pending;  // printed, and not yet read by readUntil
};

TEST_F(Shell, PromptsOnATerminalAndKeepsItsHistoryBetweenSessions) {
  {
    Terminal terminal(folder);
    EXPECT_NE(terminal.readUntil("raeval> ").find("raeval> "), std::string::npos);
    // Ctrl-C abandons the statement being typed, open over two lines.
    terminal.type("select(Boats,\r");
    terminal.readUntil("...> ");
    terminal.type("EQ(\x03");
    EXPECT_NE(terminal.readUntil("raeval> ").find("raeval> "), std::string::npos);
    terminal.type("project(Boats,\r");
    EXPECT_NE(terminal.readUntil("...> ").find("   ...> "), std::string::npos);
    terminal.type(" color)\r");
    const std::string shown = terminal.readUntil("(2 rows)");
    EXPECT_NE(shown.find("green"), std::string::npos) << shown;
    // Keys are typed once the prompt shows: libedit may drop what comes
    // before it takes the terminal.
    terminal.readUntil("raeval> ");
    terminal.type("\\q\r");
    terminal.readUntil("never");
  }
  if (!editsLines()) {
    GTEST_SKIP() << "a build without libedit keeps no history";
  }
  const std::string history = readAll(folder / "state" / "raeval" / "history");
  EXPECT_NE(history.find("color)"), std::string::npos) << history;
  Terminal again(folder);
  again.readUntil("raeval> ");
  again.type("\x1b[A\x1b[A\r");  // the statement before \q, from the history
  const std::string shown = again.readUntil("(2 rows)");
  EXPECT_NE(shown.find("(2 rows)"), std::string::npos) << shown;
  again.readUntil("raeval> ");
  again.type("\x04");  // Ctrl-D ends the session
  again.readUntil("never");
}

TEST_F(Shell, KeepsNoHistoryThroughALinkAFifoOrAFileNotItsOwn) {
  if (!editsLines()) {
    GTEST_SKIP() << "a build without libedit keeps no history";
  }
  const fs::path history = folder / "state" / "raeval" / "history";
  writeAll(folder / "elsewhere", "keep\n");
  const struct {
    std::string what;
    std::function<void()> make;
  } cases[] = {
      {"a symbolic link", [&] { fs::create_symlink(folder / "elsewhere", history); }},
      // Opening a FIFO for the history would block the session's start.
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(history.c_str(), 0600), 0); }},
      {"a file that holds no history", [&] { writeAll(history, "notes\n"); }},
  };
  for (const auto& c : cases) {
    fs::create_directories(history.parent_path());
    fs::remove(history);
    c.make();
    {
      Terminal terminal(folder);
      EXPECT_NE(terminal.readUntil("raeval> ").find("raeval> "), std::string::npos) << c.what;
      terminal.type("project(Boats, color)\r");
      terminal.readUntil("raeval> ");
      terminal.type("\\q\r");
      terminal.readUntil("never");
    }
    EXPECT_EQ(readAll(folder / "elsewhere"), "keep\n") << c.what;
    if (c.what == "a file that holds no history") {
      EXPECT_EQ(readAll(history), "notes\n");
    }
  }
}

// Ctrl-C stops a statement inside its one long node, a select over a
// product of 36 million rows (seconds of work, even optimised), rather
// than after it.
TEST_F(Shell, CtrlCStopsALongNodeWhileItRuns) {
  std::string big = "Big(a int, b char(8))\n";
  for (int row = 0; row < 6000; ++row) {
    big += std::to_string(row) + ",b" + std::to_string(row % 97) + "\n";
  }
  writeAll(folder / "big.db", big);
  Terminal terminal(folder, {"--row-limit", "40000000", "big.db"});
  terminal.readUntil("raeval> ");
  terminal.type(
      "select(product(Big, rename(Big, C(c, d))), OR(EQ(a, c), OR(EQ(b, x), EQ(d, y))))\r");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  terminal.type("\x03");
  const std::string shown = terminal.readUntil("raeval> ");
  EXPECT_NE(shown.find("raeval: error: interrupted"), std::string::npos) << shown;
  EXPECT_EQ(shown.find(" rows)"), std::string::npos) << shown;
  terminal.type("\\q\r");
}

}  // namespace
}  // namespace raeval
