// End-to-end cases: each file in cases/ holds a database, and the result
// file, standard output and standard error it must give. A case without a
// result section must fail: exit status 1 and no result file. A case with
// one must succeed, with exactly the standard error given (warnings), or
// none. Each case runs twice: in memory, and through the raeval program on
// real files.
//
// A case file is a few lines of comment, then sections, each begun by a line
// "@@ NAME" (database, result, stdout, stderr) and holding the lines up to
// the next such line. "@@ database noeol" drops the database's last line feed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "Process.h"
#include "driver/Run.h"

namespace raeval {
namespace {

using namespace raeval::testing;
namespace fs = std::filesystem;

struct Case {
  std::string name;
  std::string database;
  std::optional<std::string> result;
  std::string out;
  std::optional<std::string> err;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

Case parseCase(const fs::path& path) {
  const std::string text = readAll(path);
  std::map<std::string, std::string> sections;
  std::string* current = nullptr;
  bool noFinalLineFeed = false;
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t feed = text.find('\n', position);
    const std::size_t end = feed == std::string::npos ? text.size() : feed + 1;
    const std::string line = text.substr(position, end - position);
    position = end;
    if (line.starts_with("@@ ")) {
      std::string header = line.substr(3, line.find_last_not_of("\r\n") - 2);
      noFinalLineFeed = noFinalLineFeed || header == "database noeol";
      current = &sections[header == "database noeol" ? "database" : header];
    } else if (current != nullptr) {
      *current += line;
    }
  }
  Case c;
  c.name = path.stem().string();
  std::replace_if(
      c.name.begin(), c.name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
  c.database = sections["database"];
  if (noFinalLineFeed && c.database.ends_with('\n')) {
    c.database.pop_back();
  }
  if (sections.contains("result")) {
    c.result = sections["result"];
  }
  c.out = sections["stdout"];
  if (sections.contains("stderr")) {
    c.err = sections["stderr"];
  }
  return c;
}

std::vector<Case> allCases() {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(RAEVAL_CASES_DIR)) {
    if (entry.path().extension() == ".case") {
      paths.push_back(entry.path());
    }
  }
  std::sort(paths.begin(), paths.end());
  std::vector<Case> cases;
  for (const fs::path& path : paths) {
    cases.push_back(parseCase(path));
  }
  return cases;
}

class CaseTest : public ::testing::TestWithParam<Case> {};

TEST_P(CaseTest, InMemory) {
  const Case& c = GetParam();
  const RunResult outcome = run(c.database);
  EXPECT_EQ(outcome.output, c.out);
  if (c.result) {
    EXPECT_FALSE(outcome.failed());
    EXPECT_EQ(outcome.diagnostics, c.err.value_or(""));
    EXPECT_EQ(outcome.result, *c.result);
  } else {
    EXPECT_TRUE(outcome.failed());
    EXPECT_EQ(outcome.result, "");
    if (c.err) {
      EXPECT_EQ(outcome.diagnostics, *c.err);
    }
  }
}

TEST_P(CaseTest, ThroughTheProgram) {
  const Case& c = GetParam();
  const TemporaryFolder folder;
  writeAll(folder / "db", c.database);
  const Outcome outcome = runRaeval(folder, "db out");
  EXPECT_EQ(outcome.out, c.out);
  EXPECT_EQ(readAll(folder / "db"), c.database) << "the database file changed";
  if (c.result) {
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, c.err.value_or(""));
    EXPECT_EQ(readAll(folder / "out"), *c.result);
  } else {
    EXPECT_EQ(outcome.status, 1);
    EXPECT_FALSE(fs::exists(folder / "out"));
    if (c.err) {
      EXPECT_EQ(outcome.err, *c.err);
    }
  }
  const auto files = std::distance(fs::directory_iterator(folder.get()), fs::directory_iterator());
  EXPECT_EQ(files, c.result ? 2 : 1) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, CaseTest, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace raeval
