// What a front end draws of a run rather than prints: the result relation,
// the tree --explain records, as data, and the places in the query that
// errors and warnings point at; and how lines are read into statements, as
// the shell and the page read them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/Engine.h"
#include "driver/Run.h"
#include "driver/shell/Session.h"

namespace raeval {
namespace {

const std::string RELATIONS =
    "Sailors(sid int, sname char(20), rating int)\n"
    "22,Dustin,7\n31,Lubber,8\n58,Rusty,10\n";

const std::string QUERY = "project(select(Sailors, GT(rating, 7)), sname)";

// The view of the program's run of `query` over RELATIONS, and of the
// engine's evaluation of it over the same relations.
struct Views {
  RunResult program;
  RunView programView;
  RunView engineView;
};

Views viewsOf(const std::string& query) {
  Views views;
  views.program = runWithView(query + "\n" + RELATIONS, Options{}, views.programView);
  Engine engine;
  Warnings warnings;
  engine.loadText(RELATIONS, warnings);
  engine.evaluate(query, Options{}, &views.engineView);
  return views;
}

TEST(View, HoldsTheTreeThatExplainPrintsAsData) {
  Views views = viewsOf(QUERY);
  ASSERT_EQ(views.program.status, 0) << views.program.diagnostics;
  // Asking for a view changes nothing the run prints or writes.
  const RunResult plain = run(QUERY + "\n" + RELATIONS);
  EXPECT_EQ(views.program.output, plain.output);
  EXPECT_EQ(views.program.result, plain.result);

  for (const RunView* view : {&views.programView, &views.engineView}) {
    ASSERT_TRUE(view->result);
    EXPECT_EQ(view->result->getN(), 2u);
    const std::vector<ExplainedNode>& tree = view->tree;
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree[0].label, "project(…, sname)");
    EXPECT_FALSE(tree[0].parent);
    EXPECT_EQ(tree[1].label, "select(…, GT(rating, 7))");
    EXPECT_EQ(tree[1].parent, 0u);
    EXPECT_EQ(tree[1].rows, 2u);
    EXPECT_EQ(tree[1].operandRows, 3u);
    EXPECT_EQ(tree[2].label, "Sailors");
    EXPECT_EQ(tree[2].depth, 2u);
    EXPECT_EQ(tree[2].firstRows,
              (std::vector<std::vector<std::string>>{
                  {"22", "Dustin", "7"}, {"31", "Lubber", "8"}, {"58", "Rusty", "10"}}));
    for (const ExplainedNode& node : tree) {
      EXPECT_TRUE(node.ended) << node.label;
      EXPECT_FALSE(node.failed) << node.label;
    }
    EXPECT_TRUE(view->marks.empty());
  }
  // Every node's label is a line of --explain, at its depth.
  Options explain;
  explain.explain = true;
  const std::string explained = "\n" + run(QUERY + "\n" + RELATIONS, explain).output;
  for (const ExplainedNode& node : views.programView.tree) {
    EXPECT_NE(explained.find("\n" + std::string(2 * node.depth, ' ') + node.label + " "),
              std::string::npos)
        << node.label << " in\n"
        << explained;
  }
}

TEST(View, MarksWhereTheErrorAndTheWarningsPoint) {
  const struct {
    std::string query;
    std::vector<std::pair<bool, std::string>> marked;  // error or warning, and the text marked
    std::string failedNode;                            // empty: no node failed
  } cases[] = {
      {"project(Sailor, sname)", {{true, "Sailor"}}, ""},
      {"project(Sailors, name)", {{true, "name"}}, "project(…, name)"},
      {"select(Sailors, EQ(1, 1))", {{false, "1, 1"}}, ""},
      {"project(select(Sailors, EQ(1, 1)), nam)",
       {{true, "nam"}, {false, "1, 1"}},
       "project(…, nam)"},
  };
  for (const auto& c : cases) {
    const Views views = viewsOf(c.query);
    for (const RunView* view : {&views.programView, &views.engineView}) {
      std::vector<std::pair<bool, std::string>> marked;
      for (const Mark& mark : view->marks) {
        EXPECT_FALSE(mark.message.empty()) << c.query;
        marked.emplace_back(mark.error, c.query.substr(mark.offset, mark.length));
      }
      EXPECT_EQ(marked, c.marked) << c.query;
      std::string failed;
      for (const ExplainedNode& node : view->tree) {
        if (node.failed) {
          EXPECT_TRUE(node.error && !node.error->empty()) << c.query;
          failed = node.label;
        }
      }
      EXPECT_EQ(failed, c.failedNode) << c.query;
      EXPECT_EQ(view->result.has_value(), !c.marked.front().first) << c.query;
    }
  }
}

TEST(Statements, AreReadOverLinesAsTheShellReadsThem) {
  using Read = std::vector<std::tuple<std::string, bool, std::size_t>>;  // text, whole, first line
  const struct {
    std::vector<std::string> lines;
    Read statements;
  } cases[] = {
      {{"R", "", "  ", "S"}, {{"R", true, 0}, {"S", true, 3}}},
      {{"project(R,", "  a)", "T"}, {{"project(R,   a)", true, 0}, {"T", true, 2}}},
      // A blank line or a command ends a statement left open.
      {{"project(R,", "", "S"}, {{"project(R,", false, 0}, {"S", true, 2}}},
      {{"select(R,", "\\d", "S"}, {{"select(R,", false, 0}, {"\\d", true, 1}, {"S", true, 2}}},
      // So does the end of the input.
      {{"A = union(R,", "  S"}, {{"A = union(R,   S", false, 0}}},
      {{"a)", "R"}, {{"a)", true, 0}, {"R", true, 1}}},
      // A line begun with "#" outside a statement is a comment; inside one
      // it is part of it.
      {{"# first", "R", "select(R,", "# not one", "  GT(a, 1))"},
       {{"R", true, 1}, {"select(R, # not one   GT(a, 1))", true, 2}}},
  };
  for (const auto& c : cases) {
    StatementReader reader;
    Read read;
    std::vector<std::vector<std::size_t>> starts;
    const auto note = [&](const StatementReader::Statement& statement) {
      read.emplace_back(statement.text, statement.whole, statement.firstLine);
      starts.push_back(statement.lineStarts);
    };
    for (const std::string& line : c.lines) {
      for (const StatementReader::Statement& statement : reader.add(line)) {
        note(statement);
      }
    }
    if (const std::optional<StatementReader::Statement> rest = reader.finish()) {
      note(*rest);
    }
    EXPECT_EQ(read, c.statements) << c.lines.front();
    // Each line of a statement begins where its text says, after one blank.
    for (std::size_t index = 0; index < read.size(); ++index) {
      const std::string& text = std::get<0>(read[index]);
      for (std::size_t line = 0; line < starts[index].size(); ++line) {
        const std::string& source = c.lines[std::get<2>(read[index]) + line];
        EXPECT_EQ(text.substr(starts[index][line], source.size()), source) << text;
      }
    }
  }
}

TEST(Statements, AreToldApartByTheirForm) {
  EXPECT_EQ(Session::kindOf("  \\d Sailors"), Session::Kind::Command);
  EXPECT_EQ(Session::kindOf("Red = select(Boats, EQ(color, red))"), Session::Kind::Assignment);
  // An "=" inside the parentheses is a literal's.
  EXPECT_EQ(Session::kindOf("select(Boats, EQ(color, =))"), Session::Kind::Query);
  EXPECT_EQ(Session::kindOf("Boats"), Session::Kind::Query);
}

}  // namespace
}  // namespace raeval
