// A select over a product runs as a join: the same rows in the same order,
// the same warnings and the same errors as the select that tests every
// pair. NOT(NOT(F)) holds where F does and is tested the same way, but no
// join reads it, so it gives what the select over the product gives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/Engine.h"
#include "driver/EvaluationContext.h"
#include "driver/Printer.h"
#include "driver/Run.h"
#include "store/files/Database.h"
#include "store/files/Source.h"
#include "store/files/Writers.h"

namespace raeval {
namespace {

// Repeated keys, keys equal as numbers but not as texts (1 and 01), a row
// of fewer fields (another layout), and quotes in the data.
constexpr std::string_view RELATIONS =
    "A(a int, b char(5))\n"
    "1,x\n"
    "01,y\n"
    "2,'x'\n"
    "1,z\n"
    "3\n"
    "\n"
    "B(c int, d char(5))\n"
    "1,x\n"
    "2,y\n"
    "1,'x'\n"
    "4,z\n"
    "\n"
    "E(e int)\n";

// The warnings of a run, without the query lines and carets that show
// where: those point into texts that differ.
std::vector<std::string> warningsOf(const std::string& diagnostics) {
  std::vector<std::string> warnings;
  for (std::size_t start = 0, end = 0; start < diagnostics.size(); start = end + 1) {
    end = diagnostics.find('\n', start);
    const std::string line = diagnostics.substr(start, end - start);
    if (line.starts_with("raeval: ")) {
      warnings.push_back(line);
    }
  }
  return warnings;
}

std::string afterLineOne(const std::string& text) {
  return text.substr(text.find('\n'));
}

TEST(Join, GivesWhatTheSelectOverTheProductGives) {
  const struct {
    std::string product, condition;
  } cases[] = {
      {"product(A, B)", "EQ(a, c)"},
      {"product(A, B)", "EQ(c, a)"},
      {"product(A, B)", "EQ(b, d)"},
      {"product(A, B)", "AND(EQ(a, c), EQ(d, x))"},
      {"product(A, B)", "AND(AND(EQ(b, d), GT(a, 0)), NEQ(c, 2))"},
      // Warnings that read the rows of the product.
      {"product(A, B)", "AND(EQ(a, c), EQ(d, X))"},
      {"product(A, B)", "AND(EQ(a, c), NEQ(d, 'q'))"},
      {"product(A, B)", "AND(EQ(a, c), EQ(d, x OR y))"},
      // No join: the EQ is not tested first, or joins no two operands.
      {"product(A, B)", "AND(GT(a, 0), EQ(a, c))"},
      {"product(A, B)", "OR(EQ(a, c), EQ(b, d))"},
      {"product(A, B)", "EQ(a, b)"},
      {"product(A, B)", "EQ(a, 1)"},
      // A self-join, an empty operand, and a join of joins.
      {"product(A, rename(A, A2(a2, b2)))", "EQ(b, b2)"},
      {"product(A, E)", "EQ(a, e)"},
      {"product(E, A)", "EQ(e, a)"},
      {"product(select(product(A, B), EQ(a, c)), rename(B, F(f, g)))", "EQ(d, g)"},
      // Through renames of the product, which warn as over the product.
      {"rename(product(A, B), J(p, q, r, s))", "EQ(p, r)"},
      {"rename(rename(product(A, B), J(p, q, r, s)), K(w, x, y, z))", "AND(EQ(y, w), NEQ(z, q))"},
      {"rename(product(A, B), J(p, q, r))", "EQ(q, r)"},
  };
  for (const auto& c : cases) {
    const std::string joined = "select(" + c.product + ", " + c.condition + ")";
    const std::string tested = "select(" + c.product + ", NOT(NOT(" + c.condition + ")))";
    const RunResult join = run(joined + "\n" + std::string(RELATIONS));
    const RunResult select = run(tested + "\n" + std::string(RELATIONS));
    ASSERT_FALSE(join.failed()) << joined << "\n" << join.diagnostics;
    EXPECT_EQ(afterLineOne(join.result), afterLineOne(select.result)) << joined;
    EXPECT_EQ(warningsOf(join.diagnostics), warningsOf(select.diagnostics)) << joined;
  }
}

TEST(Join, KeepsTheLimitsOfTheProduct) {
  const RunResult join =
      run("select(product(A, B), EQ(a, c))\n" + std::string(RELATIONS), {.limits = {.rows = 19}});
  EXPECT_TRUE(join.failed());
  EXPECT_TRUE(join.diagnostics.starts_with(
      "raeval: error: product gives 20 rows, more than 19; select or project its operands first"))
      << join.diagnostics;
  // The program's runs tell their failure as the engine's evaluations do.
  ASSERT_TRUE(join.failure);
  EXPECT_EQ(join.failure->kind, Failure::Kind::Limit);
  const RunResult missing = run("select(product(A, Nope), EQ(a, c))\n" + std::string(RELATIONS));
  ASSERT_TRUE(missing.failure);
  EXPECT_EQ(missing.failure->kind, Failure::Kind::Query);
  EXPECT_EQ(missing.failure->message, "relation \"Nope\" is not in the database file");
}

// A parsed tree keeps nothing of an evaluation: evaluated again, under
// other limits, each evaluation finds its own rows and its own warnings.
TEST(Join, ATreeIsEvaluatedAgainUnderOtherLimits) {
  const std::string text =
      "select(product(A, B), AND(EQ(a, c), EQ(d, X)))\n" + std::string(RELATIONS);
  TextSource source(text);
  Warnings loading;
  Database database(source, loading);
  std::string output;
  Warnings parsing;
  const ParsedQuery parsed = parseQuery(database, database.getQueryLine(), Limits{}, output,
                                        parsing, [&] { database.readWanted(); });
  for (int run = 0; run < 3; ++run) {
    Warnings warnings;
    EvaluationContext context(warnings, Limits{});
    const Relation result = parsed.root->getRelation(context);
    EXPECT_EQ(relationText(result, Format::Db), "(a int, b char(5), c int, d char(5))\n") << run;
    ASSERT_EQ(warnings.all().size(), 1u) << run;
    EXPECT_EQ(warnings.all()[0].kind, WarningKind::NearMatch) << run;
  }
  Warnings warnings;
  EvaluationContext limited(warnings, Limits{.rows = 19});
  EXPECT_THROW(parsed.root->getRelation(limited), LimitError);
}

// The printer writes the query the tree holds in one canonical form, a
// join as the select over the product it runs in place of.
TEST(Printer, WritesTheTreeAsCanonicalText) {
  Engine engine;
  Warnings warnings;
  engine.loadText("\n" + std::string(RELATIONS), warnings);
  const struct {
    std::string query, canonical;
  } cases[] = {
      {"A", "A"},
      {"select (A,EQ( a ,1 ))", "select(A, EQ(a, 1))"},
      {"project(select(product(A, B), AND(EQ(a, c), NOT(LT(d, 'x')))), b,c)",
       "project(select(product(A, B), AND(EQ(a, c), NOT(LT(d, 'x')))), b, c)"},
      {"rename(union(A, minus(A, A)), S(p,  q))", "rename(union(A, minus(A, A)), S(p, q))"},
      {"rename(A, S())", "rename(A, S())"},
      {"select(rename(product(A,B),J(p,q,r,s)),EQ(p,r))",
       "select(rename(product(A, B), J(p, q, r, s)), EQ(p, r))"},
      {"select(A, OR(FOO(a, 1), GTE(b, red OR green)))",
       "select(A, OR(FOO(a, 1), GTE(b, red OR green)))"},
  };
  for (const auto& c : cases) {
    const QueryCheck check = engine.check(c.query);
    ASSERT_FALSE(check.failure) << c.query;
    EXPECT_EQ(check.canonical, c.canonical) << c.query;
  }
}

}  // namespace
}  // namespace raeval
