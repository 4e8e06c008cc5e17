#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

namespace raeval::testing {

inline std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeAll(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// A fresh folder under the system's temporary folder, removed at the end.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::random_device seed;
    path = std::filesystem::temp_directory_path() / ("raeval-test-" + std::to_string(seed()));
    std::filesystem::create_directories(path);
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  std::filesystem::path operator/(const std::string& name) const { return path / name; }
  const std::filesystem::path& get() const { return path; }

 private:
  std::filesystem::path path;
};

struct Outcome {
  int status = -1;
  std::string out, err;
};

inline std::string shellQuoted(const std::string& text) {
  std::string quotedText = "'";
  for (const char c : text) {
    quotedText += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quotedText + "'";
}

// What runs raeval as a user without privileges: when the tests run as
// root, who may read and write every file, setpriv with the uid and gid of
// nobody; otherwise nothing, the tests' user having none.
inline std::string unprivileged() {
  return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

// Runs raeval with the given (already quoted) arguments in `folder`,
// capturing its standard output, standard error and exit status; with a
// `feeder`, a shell command whose output is piped into raeval; with a
// `runner`, a command that runs raeval (unprivileged()).
inline Outcome runRaeval(const TemporaryFolder& folder, const std::string& arguments,
                         const std::string& feeder = "", const std::string& runner = "") {
  const std::filesystem::path out = folder / ".stdout", err = folder / ".stderr";
  const std::string command = "cd " + shellQuoted(folder.get().string()) + " && " +
                              (feeder.empty() ? "" : feeder + " | ") + runner +
                              shellQuoted(RAEVAL_BINARY) + " " + arguments + " >" +
                              shellQuoted(out.string()) + " 2>" + shellQuoted(err.string());
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = readAll(out);
  outcome.err = readAll(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return outcome;
}

}  // namespace raeval::testing
