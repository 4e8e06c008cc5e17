// Relations loaded once and queried many times in-process give what a run
// of the program over the same database gives.

#include "driver/Engine.h"
#include "store/files/Files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Process.h"

namespace raeval {
namespace {

// No query line stands above the relations: programBlock puts one there for the program, and
// loadText takes the text with or without it. Sid 58 has no row in Reserves, so a minus of the
// sids is not empty.
const std::string RELATIONS =
    "Sailors(sid int, sname char(20), rating int)\n"
    "22,Dustin,7\n31,Lubber,8\n58,Rusty,10\n"
    "\n"
    "Reserves(sid int, bid int)\n"
    "22,101\n31,102\n31,103\n";

// The result block of a relation, as the result file ends with it.
std::string blockOf(const Relation& relation) {
  std::string text;
  relation.write([&](std::string_view piece) { text.append(piece); });
  return text;
}

// The result block of the program's run of `query` over RELATIONS.
std::string programBlock(const std::string& query) {
  const std::string database = query + "\n" + RELATIONS;
  const RunResult run = raeval::run(database);
  EXPECT_EQ(run.status, 0) << run.diagnostics;
  // The copy, an empty line, the block, an empty line.
  return run.result.substr(database.size() + 1, run.result.size() - database.size() - 2);
}

TEST(Engine, AnswersEachQueryAsTheProgramDoesAndAgain) {
  for (const std::string firstLine : {"", "project(Sailors, sname)\n"}) {
    Engine engine;
    Warnings warnings;
    engine.loadText(firstLine + RELATIONS, warnings);
    ASSERT_EQ(engine.relations().size(), 2u) << firstLine;
    for (const std::string query :
         {"Sailors", "select(Sailors, GT(rating, 7))",
          "project(select(product(Sailors, rename(Reserves, R(s, b))), EQ(sid, s)), sname, b)",
          "minus(project(Sailors, sid), project(Reserves, sid))"}) {
      // The second evaluation shows that the first left the held relations as they were; both are
      // compared with a separate run of the program.
      for (int time = 0; time < 2; ++time) {
        const Evaluation evaluation = engine.evaluate(query);
        ASSERT_TRUE(evaluation.result) << query << evaluation.diagnostics;
        EXPECT_EQ(evaluation.status, 0);
        EXPECT_EQ(blockOf(*evaluation.result), programBlock(query)) << query;
      }
    }
  }
}

TEST(Engine, QueriesRelationsGivenInMemory) {
  Engine engine;
  Warnings warnings;
  engine.loadText(RELATIONS, warnings);
  const Evaluation good = engine.evaluate("select(Sailors, GTE(rating, 8))");
  ASSERT_TRUE(good.result);
  engine.hold("Good", *good.result);
  // A copy of Reserves takes the place of Sailors under that name. Good was held before and keeps
  // the rows of Lubber and Rusty, so the product has 2 times 3 rows.
  engine.hold("Sailors", Relation(engine.relations().at("Reserves")));  // replaced
  const Evaluation both = engine.evaluate("product(project(Good, sname), Sailors)");
  ASSERT_TRUE(both.result) << both.diagnostics;
  EXPECT_EQ(blockOf(*both.result),
            "(sname char(20), sid int, bid int)\n"
            "Lubber,22,101\nLubber,31,102\nLubber,31,103\n"
            "Rusty,22,101\nRusty,31,102\nRusty,31,103\n");
}

TEST(Engine, ReportsErrorsAndWarningsInTheQueryAsTheProgramDoes) {
  Engine engine;
  Warnings warnings;
  engine.loadText(RELATIONS, warnings);
  const struct {
    // An empty string here does not expect empty text: the case is then compared only with what
    // the program gives.
    std::string query, diagnostics, output;
  } cases[] = {
      {"Sailor",
       "raeval: error: relation \"Sailor\" is not in the database file; did you mean "
       "\"Sailors\"?\n  Sailor\n  ^^^^^^\n",
       ""},
      {"select(Sailors, GT(rating, 7), x)", "", ""},
      {"select(Sailors, LIKE(sname, x))", "",
       "SYNTAX ERROR! - unknown comparison: \"LIKE(sname, x)\"\n"},
      {"  ", "raeval: error: the query is empty\n", ""},
  };
  for (const auto& c : cases) {
    const Evaluation evaluation = engine.evaluate(c.query);
    const RunResult program = raeval::run(c.query + "\n" + RELATIONS);
    if (c.query != "  ") {
      // The same messages, caret and all, as the program's over line 1.
      EXPECT_EQ(evaluation.diagnostics, program.diagnostics) << c.query;
    }
    if (!c.diagnostics.empty()) {
      EXPECT_EQ(evaluation.diagnostics, c.diagnostics) << c.query;
    }
    EXPECT_EQ(evaluation.status, program.status) << c.query;
    EXPECT_EQ(evaluation.result.has_value(), program.status == 0) << c.query;
    EXPECT_EQ(evaluation.output, program.output) << c.query;
    if (!c.output.empty()) {
      EXPECT_EQ(evaluation.output, c.output) << c.query;
    }
  }
}

TEST(Engine, TellsAMalformedQueryFromALimitAndFromAnErrorWhileEvaluating) {
  Engine engine;
  Warnings warnings;
  engine.loadText(RELATIONS, warnings);
  Options narrow;
  // The limit goes to evaluate and check, not to loadText, so both relations load with their 3
  // rows. The product of the two has 3 times 3 = 9 rows, above 5, and is refused.
  narrow.limits.rows = 5;
  const struct {
    std::string query;
    std::optional<Failure::Kind> kind;  // none: the query is evaluated
  } cases[] = {
      {"project(Sailors, sname", Failure::Kind::Query},
      {"Sailor", Failure::Kind::Query},
      {"project(Sailors, " + std::string(60, 'a') + std::string(50, ',') + ")",
       Failure::Kind::Limit},
      {"product(Sailors, Reserves)", Failure::Kind::Limit},
      {"project(Sailors, name)", Failure::Kind::Evaluation},
      {"project(Sailors, sname)", std::nullopt},
  };
  for (const auto& c : cases) {
    const Evaluation evaluation = engine.evaluate(c.query, narrow);
    ASSERT_EQ(evaluation.failure.has_value(), c.kind.has_value()) << c.query;
    if (c.kind) {
      EXPECT_EQ(evaluation.failure->kind, *c.kind) << c.query;
    }
    // Parsing alone fails only where the query is malformed.
    const QueryCheck checked = engine.check(c.query, narrow.limits);
    // A check does not evaluate. It reports the unknown relation Sailor and the Limit case that
    // begins with project, whose column list is too much already when parsed; the size of a
    // product and an unknown column show up only in evaluate.
    EXPECT_EQ(checked.failure.has_value(),
              c.kind == Failure::Kind::Query ||
                  (c.kind == Failure::Kind::Limit && c.query.starts_with("project")))
        << c.query;
  }
  EXPECT_EQ(
      engine.check("project(select(Sailors, OR(EQ(sid, 1), NOT(LT(rating, 2)))), sid)").keywords,
      (std::set<std::string>{"project", "select", "OR", "EQ", "NOT", "LT"}));
  // A rename's new name and a literal are no keywords, whatever they read.
  EXPECT_EQ(engine.check("rename(select(Sailors, EQ(sname, LT)), EQ(a, b))").keywords,
            (std::set<std::string>{"rename", "select", "EQ"}));
}

TEST(Engine, HoldsWhatItLoadedWhateverBecomesOfTheFileAndItself) {
  const testing::TemporaryFolder folder;
  const std::string path = (folder / "db").string();
  // The stream is a temporary, destroyed at the end of the statement, which flushes and closes the
  // file before readFile opens it.
  std::ofstream(path) << RELATIONS;
  std::optional<Relation> result;
  {
    Engine engine;
    Warnings warnings;
    engine.loadText(readFile(path), warnings);
    std::ofstream(path) << "Sailors(sid int)\n1\n";
    // The result outlives the engine, which is destroyed at the closing brace, so it must not
    // depend on the engine's memory. It also has to show the old text, as the file was rewritten
    // after loading.
    result = engine.evaluate("project(Sailors, sname)").result;
  }
  ASSERT_TRUE(result);
  EXPECT_EQ(blockOf(*result), "(sname char(20))\nDustin\nLubber\nRusty\n");
}

TEST(Engine, RefusesABlockPastTheLimits) {
  std::string header = "R(c0 int";
  // Columns c0 to c50 make 51. Once loadText has thrown, the engine must hold no part of the
  // block.
  for (int c = 1; c <= 50; ++c) {
    header += ", c" + std::to_string(c) + " int";
  }
  Engine engine;
  Warnings warnings;
  EXPECT_THROW(engine.loadText(header + ")\n1\n", warnings), Error);
  EXPECT_TRUE(engine.relations().empty());
}

}  // namespace
}  // namespace raeval
