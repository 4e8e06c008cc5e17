#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/Run.h"
#include "store/Diagnostics.h"
#include "store/Files.h"
#include "store/Text.h"

namespace {

// The exit status of a command line that raeval cannot read.
constexpr int EXIT_USAGE = 2;

constexpr std::string_view USAGE =
    "usage: raeval [OPTIONS] DATABASE RESULT\n"
    "\n"
    "Evaluates the relational-algebra query on the first line of DATABASE and\n"
    "writes RESULT: a copy of DATABASE followed by the result relation.\n"
    "\n"
    "  --no-warnings  do not print warnings\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "  --             end of the options\n";

void put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// The result file, created only when the run has a result.
class FileTarget : public raeval::ResultTarget {
 public:
  explicit FileTarget(std::string path) : path(std::move(path)) {}
  void open() override { file.emplace(path); }
  void write(std::string_view text) override { file->write(text); }
  void commit() override { file->commit(); }

 private:
  std::string path;
  std::optional<raeval::OutputFile> file;
};

int runOnFiles(const std::string& ifname, const std::string& ofname,
               const raeval::Options& options) {
  using namespace raeval;
  if (sameFile(ifname, ofname)) {
    throw Error("the result file " + quote(ofname) + " is the database file");
  }
  FileSource source(ifname);
  FileTarget target(ofname);
  const Report report = runOn(source, target, options);
  put(stdout, report.output);
  put(stderr, report.diagnostics);
  return report.status;
}

}  // namespace

int main(int argc, char** argv) {
  raeval::handleSignals();
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  raeval::Options options;
  // Options stand before DATABASE; from DATABASE on, every argument is a
  // path, whatever it begins with.
  std::size_t first = 0;
  for (; first < arguments.size(); ++first) {
    const std::string_view argument = arguments[first];
    if (argument == "--") {
      ++first;
      break;
    }
    if (argument == "--help") {
      put(stdout, USAGE);
      return EXIT_SUCCESS;
    }
    if (argument == "--version") {
      put(stdout, "raeval " RAEVAL_VERSION "\n");
      return EXIT_SUCCESS;
    }
    if (argument == "--no-warnings") {
      options.warnings = false;
    } else if (argument.starts_with('-') && argument != "-") {
      put(stderr, "raeval: unknown option " + raeval::quote(argument) + "\n" + std::string(USAGE));
      return EXIT_USAGE;
    } else {
      break;
    }
  }
  if (arguments.size() - first < 2) {
    put(stderr, USAGE);
    return EXIT_USAGE;
  }
  try {
    return runOnFiles(std::string(arguments[first]), std::string(arguments[first + 1]), options);
  } catch (const raeval::Error& error) {
    put(stderr, raeval::describe(error));
  } catch (const std::exception& error) {
    put(stderr, raeval::describe(raeval::Error(error.what())));
  }
  return EXIT_FAILURE;
}
