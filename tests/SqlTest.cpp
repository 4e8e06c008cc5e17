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

// The operators defined by the six, and the rules a naive translation
// breaks (texts compared exactly, quotes kept, numbers ordered as numbers
// only between int terms, duplicates kept by select and paired off by
// union and minus), over one database.
TEST(Sql, GivesTheRowsOfEachOperatorOnSqlite) {
  const TemporaryFolder folder;
  const std::string relations =
      "Emp(eid int, ename char(8), did int)\n1,ann,10\n2,ben,20\n3,cy,10\n3,cy,10\n\n"
      "Dept(did int, dname char(8))\n10,sales\n20,labs\n30,'x'\n\n"
      "Res(sid int, bid int)\n1,7\n1,8\n2,7\n3,8\n3,7\n\n"
      "Boat(bid int)\n7\n8\n\n"
      "Name(n char(4))\n100\n30\nb\nB\n";
  for (const std::string query : {
           "join(Emp, Dept)",
           "join(Emp, rename(Dept, D(d, n)), AND(EQ(did, d), NEQ(n, labs)))",
           "intersect(project(Res, bid), Boat)",
           "divide(Res, Boat)",
           "union(Emp, Emp)",
           "minus(Emp, select(Emp, EQ(eid, 3)))",
           "select(Dept, EQ(dname, 'x'))",
           "project(Name, n)",
           "select(Name, LT(n, 4))",
           "select(Emp, OR(GT(did, 15), FOO(a, 1)))",
           "rename(product(Boat, Boat), P(x, y))",
       }) {
    const std::string database = query + "\n" + relations;
    const RunResult ran = run(database, {.warnings = false});
    ASSERT_FALSE(ran.failed()) << query << ran.diagnostics;
    Engine engine;
    Warnings warnings;
    engine.loadText("\n" + relations, warnings);
    EXPECT_EQ(sqliteRows(folder, sqlScript(engine, query)), rowsOf(ran, database)) << query;
  }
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
