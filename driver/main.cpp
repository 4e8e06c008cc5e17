#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "driver/Run.h"
#include "store/Files.h"
#include "store/Text.h"

namespace {

constexpr std::string_view USAGE =
    "usage: raeval DATABASE RESULT\n"
    "\n"
    "Evaluates the relational-algebra query on the first line of DATABASE and\n"
    "writes RESULT: a copy of DATABASE followed by the result relation.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

void put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

int runOnFiles(const std::string& ifname, const std::string& ofname) {
  using namespace raeval;
  if (sameFile(ifname, ofname)) {
    throw Error("the result file " + quote(ofname) + " is the database file");
  }
  FileSource source(ifname);
  Database database(source);
  std::string output;
  std::string error;
  try {
    const Relation result = evaluate(database, output);
    OutputFile file(ofname);
    writeResult(source, result, [&](std::string_view text) { file.write(text); });
    file.commit();
  } catch (const Error& failure) {
    error = describe(failure, database.getQueryLine());
  }
  put(stdout, output);
  put(stderr, error);
  return error.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && arguments[0] == "--help") {
    put(stdout, USAGE);
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    put(stdout, "raeval " RAEVAL_VERSION "\n");
    return 0;
  }
  if (arguments.size() < 2) {
    put(stderr, USAGE);
    return 2;
  }
  try {
    return runOnFiles(std::string(arguments[0]), std::string(arguments[1]));
  } catch (const raeval::Error& error) {
    put(stderr, raeval::describe(error));
  } catch (const std::exception& error) {
    put(stderr, raeval::describe(raeval::Error(error.what())));
  }
  return 1;
}
