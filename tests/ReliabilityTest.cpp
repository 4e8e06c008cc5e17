// The result file under interruption, concurrent change, permissions and
// concurrent runs: it is always the old file or one whole run's output, and
// nothing else is ever left in its folder.

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "Process.h"
#include "driver/Run.h"
#include "store/files/Files.h"

extern char** environ;

namespace raeval {
namespace {

using namespace raeval::testing;
namespace fs = std::filesystem;

std::set<std::string> filesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A database of about `megabytes` MB whose query names a small relation at
// its end, so that a run spends its time reading and copying.
std::string largeDatabase(std::size_t megabytes) {
  std::string text = "R\nF(a int, b char(20))\n";
  const std::string line = "1234567,abcdefghijklmnopqrst\n";
  text.reserve(megabytes * 1024 * 1024 + 64);
  while (text.size() < megabytes * 1024 * 1024) {
    text += line;
  }
  return text + "\nR(a int)\n1\n2\n";
}

pid_t startRaeval(const fs::path& database, const fs::path& result) {
  const std::string program = RAEVAL_BINARY;
  const std::string first = database.string();
  const std::string second = result.string();
  char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(first.c_str()),
                             const_cast<char*>(second.c_str()), nullptr};
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, arguments, environ), 0);
  return pid;
}

TEST(Interruption, ASignalLeavesTheOldResultAndNothingElse) {
  const TemporaryFolder folder;
  const std::string database = largeDatabase(20);
  writeAll(folder / "db", database);
  const std::string old = "the old result\n";
  writeAll(folder / "out", old);
  const std::string complete = run(database).result;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    for (const int milliseconds : {0, 2, 5, 10, 15, 25}) {
      const pid_t pid = startRaeval(folder / "db", folder / "out");
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
      kill(pid, signal);
      int status = 0;
      waitpid(pid, &status, 0);
      const std::string at =
          "signal " + std::to_string(signal) + " after " + std::to_string(milliseconds) + " ms";
      // The result is the old one, or the whole new one when the signal
      // came after the run had replaced it; the texts are too long to show.
      const std::string result = readAll(folder / "out");
      const bool whole = result == complete;
      if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), signal) << at;
        EXPECT_TRUE(whole || result == old) << at << ": a result of " << result.size() << " bytes";
      } else {
        EXPECT_EQ(WEXITSTATUS(status), 0) << at;
        EXPECT_TRUE(whole) << at << ": a result of " << result.size() << " bytes";
      }
      if (whole) {
        writeAll(folder / "out", old);
      }
      EXPECT_EQ(filesIn(folder.get()), (std::set<std::string>{"db", "out"})) << at;
    }
  }
}

// The file that run `pid` writes in `folder`, once it has opened one: the
// path that /proc shows for it, which for an unnamed file is "#INODE
// (deleted)". Nothing when the run ends first; `status` is then its status.
std::optional<fs::path> awaitResultFile(pid_t pid, const fs::path& folder, int& status) {
  const fs::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
  const fs::path real = fs::canonical(folder);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(descriptors, error)) {
      const fs::path file = fs::read_symlink(entry.path(), error);
      if (!error && file.parent_path() == real && file.filename() != "db") {
        return file;
      }
    }
    sched_yield();
  }
  return std::nullopt;
}

// The signals above, each sent once the run is seen writing its result:
// the moment that the delays above aim at, but reach only as the machine's
// speed allows (a sanitizer build has not opened its result by then). The
// temporary goes, named or not, and the old result stays.
TEST(Interruption, ASignalWhileTheResultIsWrittenRemovesItsTemporary) {
  const TemporaryFolder folder;
  const std::string database = largeDatabase(20);
  writeAll(folder / "db", database);
  const std::string old = "the old result\n";
  const std::string complete = run(database).result;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    // A run may end before it is seen writing, or between being seen and
    // the signal: then it is run again.
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
      writeAll(folder / "out", old);
      const pid_t pid = startRaeval(folder / "db", folder / "out");
      int status = 0;
      const std::optional<fs::path> temporary = awaitResultFile(pid, folder.get(), status);
      if (temporary) {
        kill(pid, signal);
        waitpid(pid, &status, 0);
      }
      const std::string at = "signal " + std::to_string(signal) + ", attempt " +
                             std::to_string(attempt) + ", writing " +
                             (temporary ? temporary->string() : std::string("nothing seen"));
      const std::string result = readAll(folder / "out");
      caught = temporary && WIFSIGNALED(status) && result == old;
      if (caught) {
        EXPECT_EQ(WTERMSIG(status), signal) << at;
#ifdef RAEVAL_POSIX_ONLY
        // Such a build writes no unnamed file: the signal has a file to remove.
        EXPECT_TRUE(temporary->filename().string().starts_with(".out.raeval-")) << at;
#endif
      } else {
        EXPECT_TRUE(result == complete) << at << ": a result of " << result.size() << " bytes";
      }
      EXPECT_EQ(filesIn(folder.get()), (std::set<std::string>{"db", "out"})) << at;
    }
    EXPECT_TRUE(caught) << "signal " << signal << ": no run was seen writing its result";
  }
}

// A result target that changes the database when it is opened: before the
// pass that reads the database, for a target that takes its copy then, or
// between the evaluation and the copy, for one that does not.
class ChangingTarget : public ResultTarget {
 public:
  ChangingTarget(fs::path database, void (*change)(const fs::path&), bool copyFirst)
      : database(std::move(database)), change(change), copyFirst(copyFirst) {}
  void open() override { change(database); }
  void write(std::string_view) override {}
  void commit() override { committed = true; }
  bool discardsUncommitted() const override { return copyFirst; }

  bool committed = false;

 private:
  fs::path database;
  void (*change)(const fs::path&);
  bool copyFirst;
};

TEST(ConcurrentChange, ADatabaseChangedDuringTheRunIsAFatalError) {
  const std::string text = "R\nR(a int)\n1\n";
  const struct {
    const char* about;
    void (*change)(const fs::path&);
  } cases[] = {
      {"appended", [](const fs::path& path) { writeAll(path, "R\nR(a int)\n1\n2\n"); }},
      {"truncated", [](const fs::path& path) { fs::resize_file(path, 4); }},
      {"replaced by another file of the same size",
       [](const fs::path& path) {
         writeAll(path.string() + ".new", "R\nR(a int)\n7\n");
         fs::rename(path.string() + ".new", path);
       }},
  };
  for (const bool copyFirst : {true, false}) {
    for (const auto& c : cases) {
      const TemporaryFolder folder;
      writeAll(folder / "db", text);
      FileSource source((folder / "db").string());
      ChangingTarget target(folder / "db", c.change, copyFirst);
      const Report report = runOn(source, &target, {}, [](std::string_view) {});
      EXPECT_TRUE(report.failed()) << c.about << copyFirst;
      EXPECT_EQ(report.diagnostics,
                "raeval: error: the database file changed while raeval was reading it\n")
          << c.about << copyFirst;
      EXPECT_FALSE(target.committed) << c.about << copyFirst;
    }
    // Unchanged, the same run commits.
    const TemporaryFolder folder;
    writeAll(folder / "db", text);
    FileSource source((folder / "db").string());
    ChangingTarget target(
        folder / "db", [](const fs::path&) {}, copyFirst);
    EXPECT_FALSE(runOn(source, &target, {}, [](std::string_view) {}).failed());
    EXPECT_TRUE(target.committed);
  }
}

TEST(ConcurrentRuns, TheResultIsOneWholeRunsOutput) {
  const TemporaryFolder folder;
  const std::string first = "project(R, a)\nR(a int, b int)\n1,2\n3,4\n";
  const std::string second = "project(R, b)\nR(a int, b int)\n1,2\n3,4\n";
  writeAll(folder / "db1", first);
  writeAll(folder / "db2", second);
  const std::string command = "cd " + shellQuoted(folder.get().string()) +
                              " && for i in $(seq 1 40); do " + shellQuoted(RAEVAL_BINARY) +
                              " db$((i % 2 + 1)) out & done; wait";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string result = readAll(folder / "out");
  EXPECT_TRUE(result == run(first).result || result == run(second).result) << result;
  EXPECT_EQ(filesIn(folder.get()), (std::set<std::string>{"db1", "db2", "out"}));
}

class Permissions : public ::testing::Test {
 protected:
  void SetUp() override {
    writeAll(folder / "db", "R\nR(a int)\n1\n");
    fs::permissions(folder.get(), fs::perms::all);
  }

  TemporaryFolder folder;
};

TEST_F(Permissions, AResultThatCannotBeWrittenIsNotReplaced) {
  writeAll(folder / "out", "precious\n");
  fs::permissions(folder / "out",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const Outcome outcome = runRaeval(folder, "db out", "", unprivileged());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "raeval: error: cannot write result file \"out\": Permission denied\n");
  EXPECT_EQ(readAll(folder / "out"), "precious\n");
  EXPECT_EQ(filesIn(folder.get()), (std::set<std::string>{"db", "out"}));
}

TEST_F(Permissions, AReplacedResultKeepsItsModeOwnerAndGroup) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "only the superuser may give a file to another user";
  }
  writeAll(folder / "out", "old\n");
  ASSERT_EQ(chown((folder / "out").c_str(), 65534, 65534), 0);
  fs::permissions(folder / "out",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(runRaeval(folder, "db out").status, 0);
  struct stat status = {};
  ASSERT_EQ(stat((folder / "out").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 65534u);
  EXPECT_EQ(status.st_gid, 65534u);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(readAll(folder / "out"), "R\nR(a int)\n1\n\n(a int)\n1\n\n");
}

// A replaced result keeps its mode but, as when a file changes owner, not
// its set-user-ID bit, nor its set-group-ID bit where the group may run it.
TEST_F(Permissions, AReplacedResultKeepsItsModeButNotItsSetIdBits) {
  const struct {
    mode_t before;
    mode_t after;
  } cases[] = {{0600, 0600}, {0644, 0644}, {0755, 0755}, {04755, 0755}, {02775, 0775}};
  for (const auto& c : cases) {
    writeAll(folder / "out", "old\n");
    ASSERT_EQ(chmod((folder / "out").c_str(), c.before), 0);
    EXPECT_EQ(runRaeval(folder, "db out").status, 0);
    struct stat status = {};
    ASSERT_EQ(stat((folder / "out").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.after) << std::oct << c.before;
  }
}

}  // namespace
}  // namespace raeval
