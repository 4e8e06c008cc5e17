#include "fuzz/QueryModel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "conditions/Term.h"
#include "driver/Engine.h"
#include "driver/Run.h"
#include "store/table/Column.h"
#include "store/table/Limits.h"
#include "store/table/Text.h"

namespace raeval::model {

namespace {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// Values that repeat, overlap, write one number two ways (7 and 07), are
// empty, or are quoted, so that equality, order and duplicates all matter.
const std::vector<std::string> VALUES{"0", "1", "2", "7", "07", "-1", "10", "9",
                                      "x", "y", "B", "b", "ab", "",   "'x'"};
const std::vector<std::string> NAMES{"a", "b", "c", "d"};
const std::vector<std::string> COMPARISONS{"EQ", "NEQ", "LT", "LTE", "GT", "GTE"};

// Results of more rows than this are checked against the model alone.
constexpr std::size_t LARGE = 2000;

// The model's row order: column by column, int columns by value and the
// others by bytes, then the first texts that differ.
bool less(const Columns& columns, const Row& a, const Row& b) {
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const int order = columns[c].getType() == raeval::INT_TYPE
                          ? (raeval::toInteger(a[c]) > raeval::toInteger(b[c])) -
                                (raeval::toInteger(a[c]) < raeval::toInteger(b[c]))
                          : raeval::compareBytes(a[c], b[c]);
    if (order != 0) {
      return order < 0;
    }
  }
  return a < b;
}

Rows sorted(const Columns& columns, Rows rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const Row& a, const Row& b) { return less(columns, a, b); });
  return rows;
}

// A query with the columns, name and rows it must give; `overflows` when
// some operator in it passes a limit, which makes the run fail.
struct Query {
  std::string text;
  Columns columns;
  std::string name;
  Rows rows;
  bool overflows = false;
};

// A condition with its value for a row.
struct Condition {
  std::string text;
  std::function<bool(const Row&)> holds;
};

class Generator {
 public:
  explicit Generator(ByteReader& input) : input(input) {}

  // A few relations R0, R1, ... over columns named from a small set.
  std::string relations() {
    std::string text;
    const int count = input.integerIn(1, 3);
    for (int r = 0; r < count; ++r) {
      Query relation{"R" + std::to_string(r), {}, "", {}, false};
      const int width = input.integerIn(1, 4);
      for (int c = 0; c < width; ++c) {
        const int type = input.boolean() ? 0 : input.integerIn(1, 30);
        relation.columns.emplace_back(pickOf(NAMES) +
                                      (type == 0 ? " int" : " char(" + std::to_string(type) + ")"));
      }
      text += relation.text + raeval::definitionsOf(relation.columns) + "\n";
      // Products of three or four such relations reach the limit of 10000
      // rows; under the sanitizers the model and the run of so many rows
      // take seconds.
      const int rows = input.boolean() ? input.integerIn(0, 6) : input.integerIn(0, 20);
      for (int i = 0; i < rows; ++i) {
        Row row;
        for (int c = 0; c < width; ++c) {
          row.push_back(pickOf(VALUES));
          text += (c > 0 ? "," : "") + row.back();
        }
        // A line of one empty field would be empty and end the block; a
        // line of blanks is the same row.
        text += width == 1 && row.back().empty() ? " \n" : "\n";
        relation.rows.push_back(row);
      }
      text += "\n";
      bases.push_back(relation);
    }
    return text;
  }

  Query query(int depth) {
    switch (depth == 0 ? 0 : input.integerIn(0, 6)) {
      case 1: {
        Query operand = query(depth - 1);
        const Condition test = condition(operand.columns, 3);
        return select(operand, test);
      }
      case 2:
        return project(query(depth - 1));
      case 3:
        return rename(query(depth - 1));
      case 4:
        return merge(query(depth - 1), query(depth - 1), true);
      case 5:
        return merge(query(depth - 1), query(depth - 1), false);
      case 6:
        return product(query(depth - 1), query(depth - 1));
      default:
        return bases[input.integerIn<std::size_t>(0, bases.size() - 1)];
    }
  }

  Condition condition(const Columns& columns, int depth) {
    switch (depth == 0 ? 0 : input.integerIn(0, 3)) {
      case 1: {
        Condition inner = condition(columns, depth - 1);
        return {"NOT(" + inner.text + ")", [inner](const Row& row) { return !inner.holds(row); }};
      }
      case 2:
      case 3: {
        const bool both = depth % 2 == 0;
        Condition first = condition(columns, depth - 1);
        Condition second = condition(columns, depth - 1);
        return {std::string(both ? "AND(" : "OR(") + first.text + ", " + second.text + ")",
                [=](const Row& row) {
                  return both ? first.holds(row) && second.holds(row)
                              : first.holds(row) || second.holds(row);
                }};
      }
      default:
        return comparison(columns);
    }
  }

  Query select(const Query& operand, const Condition& test) const {
    Rows kept;
    for (const Row& row : operand.rows) {
      if (test.holds(row)) {
        kept.push_back(row);
      }
    }
    return {"select(" + operand.text + ", " + test.text + ")", operand.columns, "", kept,
            operand.overflows};
  }

 private:
  // A term is a column name (the first column of that name) or a literal.
  Condition comparison(const Columns& columns) {
    const std::string left = term(columns);
    const std::string right = term(columns);
    const std::string keyword = pickOf(COMPARISONS);
    const auto resolve = [columns](const std::string& term, const Row& row) {
      for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].getName() == term) {
          return std::pair<std::string, int>(row[c], columns[c].getType());
        }
      }
      return std::pair<std::string, int>(
          term, term.starts_with('\'') ? raeval::QUOTED_LITERAL_TYPE : raeval::INT_TYPE);
    };
    return {keyword + "(" + left + ", " + right + ")", [=](const Row& row) {
              const auto [a, typeOfA] = resolve(left, row);
              const auto [b, typeOfB] = resolve(right, row);
              if (keyword == "EQ" || keyword == "NEQ") {
                return (a == b) == (keyword == "EQ");
              }
              const int order = typeOfA == raeval::INT_TYPE && typeOfB == raeval::INT_TYPE
                                    ? (raeval::toInteger(a) > raeval::toInteger(b)) -
                                          (raeval::toInteger(a) < raeval::toInteger(b))
                                    : raeval::compareBytes(a, b);
              return keyword == "LT"    ? order < 0
                     : keyword == "LTE" ? order <= 0
                     : keyword == "GT"  ? order > 0
                                        : order >= 0;
            }};
  }

  Query project(Query operand) {
    std::vector<std::size_t> positions;
    std::string list;
    Columns columns;
    const int count = input.integerIn(1, 3);
    for (int i = 0; i < count; ++i) {
      const std::string& name =
          operand.columns[input.integerIn<std::size_t>(0, operand.columns.size() - 1)].getName();
      list += ", " + name;
      // A name that several columns carry means the last of them.
      std::size_t last = 0;
      for (std::size_t c = 0; c < operand.columns.size(); ++c) {
        last = operand.columns[c].getName() == name ? c : last;
      }
      positions.push_back(last);
      columns.push_back(operand.columns[last]);
    }
    Rows distinct;
    std::set<Row> seen;
    for (const Row& row : operand.rows) {
      Row projected;
      for (const std::size_t position : positions) {
        projected.push_back(row[position]);
      }
      if (seen.insert(projected).second) {
        distinct.push_back(projected);
      }
    }
    return {"project(" + operand.text + list + ")", columns, "", sorted(columns, distinct),
            operand.overflows};
  }

  Query rename(Query operand) {
    std::string list;
    for (std::size_t c = 0; c < operand.columns.size(); ++c) {
      const std::string name = pickOf(NAMES);
      list += (c > 0 ? ", " : "") + name;
      operand.columns[c].setName(name);
    }
    operand.text = "rename(" + operand.text + ", S(" + list + "))";
    operand.name = "S";
    return operand;
  }

  // union, or minus: the second's rows read under the first's columns,
  // both sorted, then merged.
  Query merge(Query a, Query b, bool isUnion) {
    Rows right;
    for (Row row : b.rows) {
      row.resize(a.columns.size());
      right.push_back(row);
    }
    const Rows left = sorted(a.columns, a.rows);
    right = sorted(a.columns, right);
    Rows result;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < left.size() || j < right.size()) {
      if (i == left.size() || (j < right.size() && less(a.columns, right[j], left[i]))) {
        if (isUnion) {
          result.push_back(right[j]);
        }
        ++j;
      } else if (j == right.size() || left[i] != right[j]) {
        result.push_back(left[i++]);
      } else {
        if (isUnion) {
          result.push_back(left[i]);
        }
        ++i;
        ++j;
      }
    }
    return {std::string(isUnion ? "union(" : "minus(") + a.text + ", " + b.text + ")", a.columns,
            "", result, a.overflows || b.overflows || result.size() > raeval::MAX_ROW};
  }

  Query product(const Query& a, const Query& b) {
    Columns columns = a.columns;
    columns.insert(columns.end(), b.columns.begin(), b.columns.end());
    const bool overflows = a.overflows || b.overflows || columns.size() > raeval::MAX_COLUMN ||
                           a.rows.size() * b.rows.size() > raeval::MAX_ROW;
    Rows rows;
    if (!overflows) {
      for (const Row& first : a.rows) {
        for (const Row& second : b.rows) {
          Row both = first;
          both.insert(both.end(), second.begin(), second.end());
          rows.push_back(both);
        }
      }
    }
    return {"product(" + a.text + ", " + b.text + ")", columns, "", rows, overflows};
  }

  std::string term(const Columns& columns) {
    if (input.boolean()) {
      return columns[input.integerIn<std::size_t>(0, columns.size() - 1)].getName();
    }
    return pickOf(VALUES);
  }

  const std::string& pickOf(const std::vector<std::string>& choices) {
    return choices[input.integerIn<std::size_t>(0, choices.size() - 1)];
  }

  ByteReader& input;
  std::vector<Query> bases;
};

// The result block that `query` must give: an empty line, the header, the
// rows and an empty line.
std::string expectedBlock(const Query& query) {
  std::string block = "\n" + query.name + raeval::definitionsOf(query.columns) + "\n";
  for (const Row& row : query.rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      block += (c > 0 ? "," : "") + row[c];
    }
    block += "\n";
  }
  return block + "\n";
}

// What a run gave after its copy of `database`: the result block, or the
// whole result when it does not begin with the copy, or the error.
std::string given(const RunResult& outcome, const std::string& database) {
  if (outcome.failed()) {
    return "the error: " + outcome.diagnostics;
  }
  if (outcome.result.starts_with(database)) {
    return outcome.result.substr(database.size());
  }
  return "a result that does not begin with the database:\n" + outcome.result;
}

// Runs `query` and checks its result against the model.
std::optional<Violation> compare(const Query& query, const std::string& relations,
                                 const Runner& run) {
  const std::string database = query.text + "\n" + relations;
  const RunResult outcome = run(database, {.warnings = false});
  if (query.overflows) {
    if (outcome.failed() && outcome.diagnostics.find("more than") != std::string::npos) {
      return std::nullopt;
    }
    return Violation{"a relation past the limits must fail the run with a capacity error", database,
                     "an error that says \"more than\"", given(outcome, database)};
  }
  const std::string block = expectedBlock(query);
  if (outcome.failed() || outcome.result != database + block) {
    return Violation{"the result must be the database and the model's block", database, block,
                     given(outcome, database)};
  }
  return std::nullopt;
}

// The first `count` lines of `text`, and how many more there are.
std::string shortened(const std::string& text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t line = 0; line < count && end < text.size(); ++line) {
    const std::size_t feed = text.find('\n', end);
    end = feed == std::string::npos ? text.size() : feed + 1;
  }
  if (end == text.size()) {
    return text;
  }
  const auto more = std::count(text.begin() + static_cast<std::ptrdiff_t>(end), text.end(), '\n');
  return text.substr(0, end) + "... and " + std::to_string(more) + " more lines\n";
}

}  // namespace

std::string describe(const Violation& violation) {
  const auto section = [](const char* title, const std::string& text) {
    return std::string(title) + ":\n" + shortened(text, 40) + (text.ends_with('\n') ? "" : "\n");
  };
  return violation.what + "\n" +
         section("the database (its first line is the query)", violation.database) +
         section("the model expects", violation.expected) +
         section("the run gave", violation.actual);
}

namespace {

// The query in its canonical form is the same query: it prints the same
// again, and gives the very result.
std::optional<Violation> checkCanonical(const std::string& query, const std::string& relations,
                                        const RunResult& ran, const Runner& run) {
  Engine engine;
  Warnings unused;
  engine.loadText("\n" + relations, unused);
  const std::string database = query + "\n" + relations;
  const QueryCheck parsed = engine.check(query);
  if (parsed.failure) {
    return Violation{"a query that runs must parse", database, "no failure",
                     parsed.failure->message};
  }
  const QueryCheck again = engine.check(parsed.canonical);
  if (again.failure || again.canonical != parsed.canonical) {
    return Violation{"the canonical text must print as itself", database, parsed.canonical,
                     again.failure ? again.failure->message : again.canonical};
  }
  const std::string canonicalDatabase = parsed.canonical + "\n" + relations;
  const RunResult canonicalRun = run(canonicalDatabase, {.warnings = false});
  // The result files differ in their line 1, the query, alone.
  const auto afterLineOne = [](const std::string& text) { return text.substr(text.find('\n')); };
  if (canonicalRun.failed() || afterLineOne(canonicalRun.result) != afterLineOne(ran.result)) {
    return Violation{"the canonical text must give the same result", canonicalDatabase,
                     given(ran, database), given(canonicalRun, canonicalDatabase)};
  }
  return std::nullopt;
}

// The result block of a run: what follows its line 1, the query.
std::string afterLineOne(const RunResult& ran) {
  return ran.result.substr(ran.result.find('\n'));
}

// Runs `derived` and `definition` over `relations`: a violation of `what`
// when the definition runs and the derived operator gives other rows, or
// fails.
std::optional<Violation> sameAs(const std::string& what, const std::string& derived,
                                const std::string& definition, const std::string& relations,
                                const Runner& run) {
  const RunResult defined = run(definition + "\n" + relations, {.warnings = false});
  if (defined.failed()) {
    return std::nullopt;  // past a limit that only the definition's product reaches
  }
  const RunResult ran = run(derived + "\n" + relations, {.warnings = false});
  if (ran.failed() || afterLineOne(ran) != afterLineOne(defined)) {
    return Violation{what, derived + "\n" + relations, afterLineOne(defined),
                     ran.failed() ? ran.diagnostics : afterLineOne(ran)};
  }
  return std::nullopt;
}

// join, intersect and divide give, row for row, what their definitions by
// the six give: over the query, a select of it (`part`) and a condition of
// its columns (`condition`).
std::optional<Violation> checkDerived(const Query& query, const std::string& part,
                                      const std::string& condition, const std::string& relations,
                                      const Runner& run) {
  const std::string& q = query.text;
  if (auto violation = sameAs("intersect(A, B) must be minus(A, minus(A, B))",
                              "intersect(" + q + ", " + part + ")",
                              "minus(" + q + ", minus(" + q + ", " + part + "))", relations, run)) {
    return violation;
  }
  if (auto violation =
          sameAs("join(A, B, C) must be select(product(A, B), C)",
                 "join(" + q + ", " + part + ", " + condition + ")",
                 "select(product(" + q + ", " + part + "), " + condition + ")", relations, run)) {
    return violation;
  }
  // divide(A, B) over the last column of B: its definition needs names
  // that each stand once, and a column left.
  std::set<std::string> names;
  for (const Column& column : query.columns) {
    names.insert(column.getName());
  }
  if (names.size() != query.columns.size() || names.size() < 2) {
    return std::nullopt;
  }
  std::string x;
  for (std::size_t c = 0; c + 1 < query.columns.size(); ++c) {
    x += (c == 0 ? "" : ", ") + query.columns[c].getName();
  }
  const std::string y = query.columns.back().getName();
  const std::string divisor = "project(" + part + ", " + y + ")";
  const std::string px = "project(" + q + ", " + x + ")";
  return sameAs("divide(A, B) must be its definition by the six",
                "divide(" + q + ", " + divisor + ")",
                "minus(" + px + ", project(minus(product(" + px + ", project(" + divisor + ", " +
                    y + ")), project(" + q + ", " + x + ", " + y + ")), " + x + "))",
                relations, run);
}

}  // namespace

Generated generate(std::span<const std::uint8_t> bytes) {
  ByteReader input(bytes);
  Generator generator(input);
  std::string relations = generator.relations();
  const Query query = generator.query(input.integerIn(0, 4));
  return {query.text, std::move(relations), query.overflows};
}

Checked check(std::span<const std::uint8_t> bytes, const Runner& run) {
  ByteReader input(bytes);
  Generator generator(input);
  const std::string relations = generator.relations();
  const Query query = generator.query(input.integerIn(0, 4));
  Checked checked{query.text, query.rows.size(), query.overflows, compare(query, relations, run)};
  // The laws run the query three times more: on large results only the
  // model is checked, so that an input stays within its time under the
  // sanitizers.
  if (checked.violation || query.overflows || query.rows.size() > LARGE) {
    return checked;
  }
  const std::string database = query.text + "\n" + relations;
  const RunResult first = run(database, {.warnings = false});
  const RunResult second = run(database, {.warnings = false});
  if (first.result != second.result) {
    checked.violation = Violation{"a second run must give the same result", database,
                                  given(first, database), given(second, database)};
    return checked;
  }
  // A condition and its NOT split the rows: what one keeps the other drops.
  const Condition test = generator.condition(query.columns, 3);
  const Query kept = generator.select(query, test);
  const Query dropped = generator.select(
      query, {"NOT(" + test.text + ")", [&](const Row& row) { return !test.holds(row); }});
  checked.violation = compare(kept, relations, run);
  if (!checked.violation) {
    checked.violation = compare(dropped, relations, run);
  }
  if (!checked.violation && kept.rows.size() + dropped.rows.size() != query.rows.size()) {
    checked.violation = Violation{"the model's condition and its NOT must split the rows", database,
                                  std::to_string(query.rows.size()) + " rows",
                                  std::to_string(kept.rows.size()) + " kept and " +
                                      std::to_string(dropped.rows.size()) + " dropped"};
  }
  if (checked.violation) {
    return checked;
  }
  // minus(Q, Q) is empty.
  const std::string minus = "minus(" + query.text + ", " + query.text + ")\n" + relations;
  const std::string empty = "\n" + definitionsOf(query.columns) + "\n\n";
  const RunResult none = run(minus, {.warnings = false});
  if (none.failed() || !none.result.ends_with(empty)) {
    checked.violation = Violation{"minus(Q, Q) must be empty", minus,
                                  "a block of no rows, ending " + empty, given(none, minus)};
    return checked;
  }
  checked.violation = checkCanonical(query.text, relations, first, run);
  if (!checked.violation) {
    checked.violation = checkDerived(query, kept.text, test.text, relations, run);
  }
  return checked;
}

}  // namespace raeval::model
