// raeval's queries as SQL, run by the real sqlite3: the rows and their
// order must be raeval's, byte for byte, for the model's random queries
// and for the case files.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ModelInputs.h"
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

// A PostgreSQL server of its own, in a temporary folder, on a Unix socket
// there and no TCP port, run as a user without privileges (initdb refuses
// root), and stopped whatever happens. Its default collation is ICU's
// English, which orders "b" before "B": a script that left an order to the
// default would show it.
class PostgresqlServer {
 public:
  PostgresqlServer() {
    std::filesystem::permissions(folder.get(), std::filesystem::perms::all);
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql")) {
      bin = (entry.path() / "bin").string();
    }
    started =
        shell(bin + "/initdb -D " + data() + " -A trust -U postgres -E UTF8 --locale=C.UTF-8 " +
              "--locale-provider=icu --icu-locale=en " + "--no-sync") == 0 &&
        shell(bin + "/pg_ctl -D " + data() + " -l " + shellQuoted((folder / "log").string()) +
              " -o \"-k " + folder.get().string() + " -c listen_addresses='' -F\" -w start") == 0;
  }
  ~PostgresqlServer() {
    if (started) {
      shell(bin + "/pg_ctl -D " + data() + " -m immediate -w stop");
    }
  }
  PostgresqlServer(const PostgresqlServer&) = delete;
  PostgresqlServer& operator=(const PostgresqlServer&) = delete;

  bool running() const { return started; }
  std::string log() const { return readAll(folder / "log") + readAll(folder / "out"); }

  // What psql prints of `script`'s SELECT, as sqliteRows does.
  std::string rows(const std::string& script) {
    writeAll(folder / "query.sql", script);
    const int status = shell(bin + "/psql -h " + folder.get().string() +
                             " -U postgres -d postgres -X -q -A -t -F , -v ON_ERROR_STOP=1 -f " +
                             shellQuoted((folder / "query.sql").string()));
    EXPECT_EQ(status, 0) << readAll(folder / "out");
    return readAll(folder / "out");
  }

 private:
  std::string data() const { return shellQuoted((folder / "data").string()); }
  // Run from the server's own folder: the user without privileges may not
  // enter the one the tests run in.
  int shell(const std::string& command) const {
    const std::string whole = "cd " + shellQuoted(folder.get().string()) + " && " + unprivileged() +
                              command + " > " + shellQuoted((folder / "out").string()) + " 2>&1";
    return std::system(whole.c_str());
  }

  TemporaryFolder folder;
  std::string bin;
  bool started = false;
};

// The model's random queries that translate: each database, query, and
// raeval's rows, for `dialect`, with how many do not translate.
struct Translated {
  std::string query;
  std::string script;
  std::string rows;
};
std::vector<Translated> modelQueries(Dialect dialect, int& untranslated) {
  std::vector<Translated> all;
  for (unsigned seed = 0; seed < 1000; ++seed) {
    const model::Generated generated = model::generate(inputOf(Kind::EVEN, seed));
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
    try {
      all.push_back({"seed " + std::to_string(seed) + ": " + generated.query,
                     sqlScript(engine, generated.query, true, dialect), rowsOf(ran, database)});
    } catch (const Error&) {
      ++untranslated;  // a field or a union SQL cannot hold exactly
    }
  }
  return all;
}

TEST(Sql, GivesRaevalsRowsInItsOrderOnSqlite) {
  const TemporaryFolder folder;
  int untranslated = 0;
  const std::vector<Translated> queries = modelQueries(Dialect::Sqlite, untranslated);
  // Most queries translate: were they not, this would check little.
  EXPECT_GE(queries.size(), 200u) << untranslated << " untranslated";
  for (const Translated& query : queries) {
    ASSERT_EQ(sqliteRows(folder, query.script), query.rows) << query.query;
  }
}

TEST(Sql, GivesRaevalsRowsInItsOrderOnPostgresql) {
  PostgresqlServer server;
  ASSERT_TRUE(server.running()) << server.log();
  int untranslated = 0;
  const std::vector<Translated> queries = modelQueries(Dialect::Postgresql, untranslated);
  EXPECT_GE(queries.size(), 200u) << untranslated << " untranslated";
  for (const Translated& query : queries) {
    // Each script makes its tables anew.
    ASSERT_EQ(server.rows("BEGIN;\n" + query.script + "ROLLBACK;\n"), query.rows) << query.query;
  }
}

// What each engine prints of a script's SELECT.
using Engines = std::vector<std::pair<Dialect, std::function<std::string(const std::string&)>>>;

// The operators defined by the six, and the rules a naive translation
// breaks (texts compared exactly, quotes kept, numbers ordered as numbers
// only between int terms, duplicates kept by select and paired off by
// union and minus), over one database, on both engines.
TEST(Sql, GivesTheRowsOfEachOperatorOnBothEngines) {
  const TemporaryFolder folder;
  PostgresqlServer server;
  ASSERT_TRUE(server.running()) << server.log();
  const Engines engines{
      {Dialect::Sqlite, [&](const std::string& script) { return sqliteRows(folder, script); }},
      {Dialect::Postgresql,
       [&](const std::string& script) { return server.rows("BEGIN;\n" + script + "ROLLBACK;\n"); }},
  };
  const std::string relations =
      "Emp(eid int, ename char(8), did int)\n1,ann,10\n2,ben,20\n3,cy,10\n3,cy,10\n\n"
      "Dept(did int, dname char(8))\n10,sales\n20,labs\n30,'x'\n\n"
      "Res(sid int, bid int)\n1,7\n1,8\n2,7\n3,8\n3,7\n\n"
      "Boat(bid int)\n7\n8\n\n"
      "Name(n char(4))\n100\n30\nb\nB\n_\n\u00e9\n";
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
           "select(Name, GTE(n, a))",
           "select(Emp, OR(GT(did, 15), FOO(a, 1)))",
           "rename(product(Boat, Boat), P(x, y))",
       }) {
    const std::string database = query + "\n" + relations;
    const RunResult ran = run(database, {.warnings = false});
    ASSERT_FALSE(ran.failed()) << query << ran.diagnostics;
    Engine engine;
    Warnings warnings;
    engine.loadText("\n" + relations, warnings);
    for (const auto& [dialect, rowsOn] : engines) {
      EXPECT_EQ(rowsOn(sqlScript(engine, query, true, dialect)), rowsOf(ran, database))
          << query << (dialect == Dialect::Sqlite ? " on SQLite" : " on PostgreSQL");
    }
  }
  // PostgreSQL stores no NUL byte: the translation says so.
  Engine engine;
  Warnings warnings;
  engine.loadText(std::string("\nR(a char(3))\nx\0y\n", 16), warnings);
  EXPECT_THROW(sqlScript(engine, "R", true, Dialect::Postgresql), Error);
}

// Every case file whose query runs, and translates, gives the same rows on
// both engines.
TEST(Sql, GivesEachCaseFilesRowsOnBothEngines) {
  const TemporaryFolder folder;
  PostgresqlServer server;
  ASSERT_TRUE(server.running()) << server.log();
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
    std::string sqlite;
    std::string postgresql;
    try {
      engine.loadText(database, warnings);
      const std::string query = database.substr(0, database.find('\n'));
      sqlite = sqlScript(engine, query, true, Dialect::Sqlite);
      postgresql = sqlScript(engine, query, true, Dialect::Postgresql);
    } catch (const Error&) {
      continue;
    }
    EXPECT_EQ(sqliteRows(folder, sqlite), rowsOf(ran, database)) << entry.path().filename();
    EXPECT_EQ(server.rows("BEGIN;\n" + postgresql + "ROLLBACK;\n"), rowsOf(ran, database))
        << entry.path().filename();
    ++checked;
  }
  EXPECT_GE(checked, 15);
}

// raeval sql as a user runs it: --explain says in comments which node each
// part holds, a column of no name gets one, and the script still runs;
// its command line is read as the program's is.
TEST(Sql, IsTheSubcommandThatAFirstArgumentSqlNames) {
  const TemporaryFolder folder;
  writeAll(folder / "db", "rename(select(R, GT(a, 1)), S(x))\nR(a int, b char(3))\n1,p\n2,q\n");
  const Outcome explained = runRaeval(folder, "sql --explain db script.sql");
  EXPECT_EQ(explained.status, 0) << explained.err;
  const std::string script = readAll(folder / "script.sql");
  EXPECT_NE(script.find("  -- q2: the rows of rename(select(R, GT(a, 1)), S(x))\n"),
            std::string::npos)
      << script;
  EXPECT_NE(script.find("-- column 2 has no name in raeval"), std::string::npos) << script;
  EXPECT_EQ(sqliteRows(folder, script), "2,q\n");
  // A course's usual query is one plain SELECT DISTINCT.
  const Outcome plain = runRaeval(folder, "sql --no-data -q 'project(select(R, GT(a, 1)), b)' db");
  EXPECT_EQ(plain.out,
            "SELECT DISTINCT t1.\"f1\" AS \"b\"\nFROM \"R\" AS t1\nWHERE (t1.\"f0\" > 1)\n"
            "ORDER BY 1;\n");
  const Outcome postgresql = runRaeval(folder, "sql --dialect=postgresql -q R --no-data db");
  EXPECT_EQ(postgresql.status, 0) << postgresql.err;
  EXPECT_EQ(postgresql.out.find("CREATE TABLE"), std::string::npos);
  const struct {
    std::string arguments, message;
    int status;
  } refused[] = {
      {"sql", "raeval: sql takes DATABASE, and RESULT where the script goes (found 0)", 2},
      {"sql --dialect mysql db", "raeval: --dialect takes sqlite, postgresql or standard", 2},
      {"sql -q 'Nope' db", "raeval: error: relation \"Nope\" is not in the database file", 1},
  };
  for (const auto& c : refused) {
    const Outcome outcome = runRaeval(folder, c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.arguments;
    EXPECT_TRUE(outcome.err.starts_with(c.message)) << c.arguments << ": " << outcome.err;
  }
}

}  // namespace
}  // namespace raeval
