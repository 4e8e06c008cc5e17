// raeval's queries as SQL, run by the real sqlite3: the rows and their
// order must be raeval's, byte for byte, for the model's random queries
// and for the case files.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Process.h"
#include "driver/Engine.h"
#include "driver/Run.h"
#include "driver/sql/Sql.h"
#include "fuzz/QueryModel.h"

namespace raeval {
namespace {

using namespace raeval::testing;

// The rows of raeval's result block, each a line: what follows the copy
// of `database`, its empty line and the block's header line, up to the
// empty line that ends the block.
std::string rowsOf(const RunResult& ran, const std::string& database) {
  const std::string block = ran.result.substr(database.size() + 1);
  return block.substr(block.find('\n') + 1, block.size() - block.find('\n') - 2);
}

// What sqlite3 prints of `script`'s SELECT, a line a row, fields between
// commas, as a result block writes them.
std::string sqliteRows(const TemporaryFolder& folder, const std::string& script) {
  writeAll(folder / "query.sql", ".mode list\n.separator ,\n" + script);
  const std::string command = "sqlite3 -bail :memory: < " +
                              shellQuoted((folder / "query.sql").string()) + " > " +
                              shellQuoted((folder / "rows").string()) + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << readAll(folder / "rows");
  return readAll(folder / "rows");
}

TEST(Sql, GivesRaevalsRowsInItsOrderOnSqlite) {
  const TemporaryFolder folder;
  int checked = 0;
  int untranslated = 0;
  for (unsigned seed = 0; seed < 1000; ++seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(1024);
    for (std::uint8_t& byte : bytes) {
      byte = static_cast<std::uint8_t>(random() >> 8);
    }
    const model::Checked generated = model::check(bytes, [](std::string_view, const Options&) {
      return RunResult{};  // the model's own checks run elsewhere
    });
    if (generated.overflows) {
      continue;
    }
    const std::string database = generated.query + "\n" + generated.relations;
    const RunResult ran = run(database, {.warnings = false});
    if (ran.failed()) {
      continue;
    }
    Engine engine;
    Warnings warnings;
    engine.loadText("\n" + generated.relations, warnings);
    std::string script;
    try {
      script = sqlScript(engine, generated.query);
    } catch (const Error&) {
      ++untranslated;  // a field or a union SQL cannot hold exactly
      continue;
    }
    EXPECT_EQ(sqliteRows(folder, script), rowsOf(ran, database))
        << "seed " << seed << ": " << generated.query;
    if (::testing::Test::HasFailure()) {
      return;
    }
    ++checked;
  }
  // Most queries translate: were they not, this would check little.
  EXPECT_GE(checked, 200) << untranslated << " untranslated";
}

// Every case file whose query runs, and translates, gives the same rows in
// SQLite.
TEST(Sql, GivesEachCaseFilesRowsOnSqlite) {
  const TemporaryFolder folder;
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(RAEVAL_CASES_DIR)) {
    const std::string text = readAll(entry.path());
    const std::size_t start = text.find("@@ database\n");
    if (start == std::string::npos) {
      continue;
    }
    const std::size_t from = start + std::string_view("@@ database\n").size();
    const std::size_t end = text.find("\n@@ ", from);
    const std::string database = text.substr(from, end == std::string::npos ? end : end + 1 - from);
    const RunResult ran = run(database, {.warnings = false});
    if (ran.failed() || database.find('\r') != std::string::npos) {
      continue;
    }
    Engine engine;
    Warnings warnings;
    std::string script;
    try {
      engine.loadText(database, warnings);
      script = sqlScript(engine, database.substr(0, database.find('\n')));
    } catch (const Error&) {
      continue;
    }
    EXPECT_EQ(sqliteRows(folder, script), rowsOf(ran, database)) << entry.path().filename();
    ++checked;
  }
  EXPECT_GE(checked, 15);
}

}  // namespace
}  // namespace raeval
