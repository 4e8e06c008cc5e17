#include "driver/sql/Sql.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "conditions/Condition.h"
#include "driver/Identity.h"
#include "driver/Visitor.h"
#include "operators/Divide.h"
#include "operators/HashJoin.h"
#include "operators/Intersect.h"
#include "operators/Join.h"
#include "operators/Product.h"
#include "operators/Project.h"
#include "operators/Rename.h"
#include "operators/Select.h"
#include "operators/UnionMinus.h"
#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"
#include "store/table/Text.h"

namespace raeval {

namespace {

// An SQL string literal of `text`.
std::string literal(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? "''" : std::string(1, c);
  }
  return quoted + "'";
}

// An SQL identifier: every one quoted, so that any name raeval takes is one.
std::string identifier(std::string_view name) {
  std::string quoted = "\"";
  for (const char c : name) {
    quoted += c == '"' ? "\"\"" : std::string(1, c);
  }
  return quoted + "\"";
}

// The name that column `k` of a result has in SQL: raeval's, or columnN
// for the empty name that rename pads with.
std::string resultName(const Column& column, std::size_t k) {
  return identifier(column.getName().empty() ? "column" + std::to_string(k + 1) : column.getName());
}

// The name of a node's column `k` in its SQL: positional, so that columns
// of one name, as a product gives, stay apart.
std::string c(std::size_t k) {
  return "c" + std::to_string(k);
}

// A node as SQL: the name of a common table expression of the columns c0,
// c1, ... and _o, the row's place in raeval's order. Each node is one, so
// that no SELECT nests another however deep the query: SQLite's parser
// takes only so many levels.
struct Translated {
  std::string name;
  Columns columns;
};

// The columns c0..c{n-1}, separated by commas, each after `prefix`.
std::string columnList(std::size_t n, std::string_view prefix = {}) {
  std::string list;
  for (std::size_t k = 0; k < n; ++k) {
    list += (k == 0 ? "" : ", ") + std::string(prefix) + c(k);
  }
  return list;
}

// A condition's terms over a relation's columns, as raeval resolves them.
class ConditionTranslator : public ConditionVisitor {
 public:
  // A column is written as `expressions` names it (c0, c1, ... when empty).
  ConditionTranslator(const Columns& columns, Dialect dialect,
                      std::vector<std::string> expressions = {})
      : columns(columns), dialect(dialect), expressions(std::move(expressions)) {}
  std::string text;

  void visit(const AND& condition) override { both("AND", condition); }
  void visit(const OR& condition) override { both("OR", condition); }
  void visit(const NOT& condition) override { text = "(NOT " + of(condition.operand()) + ")"; }
  void visit(const CondIdentity& condition) override {
    const Comparison* comparison = condition.comparison();
    if (comparison == nullptr) {
      text = "FALSE";  // an unknown comparison is false
      return;
    }
    const Term left = resolved(comparison->leftTerm());
    const Term right = resolved(comparison->rightTerm());
    static constexpr const char* OPERATORS[] = {"=", "<>", "<", "<=", ">", ">="};
    const std::string op = OPERATORS[static_cast<int>(comparison->kind())];
    const bool ordering =
        comparison->kind() != ComparisonKind::EQ && comparison->kind() != ComparisonKind::NEQ;
    // Ordering compares numbers when both terms are int, else texts byte by
    // byte; EQ and NEQ compare texts, which are numbers where both terms
    // are int columns or literals written plainly (an int field is plain).
    const auto plainInt = [](const Term& term) {
      return term.getType() == INT_TYPE &&
             (term.columnPosition() || isPlainWholeNumber(term.getText()));
    };
    const bool numbers = ordering ? left.getType() == INT_TYPE && right.getType() == INT_TYPE
                                  : plainInt(left) && plainInt(right);
    text = "(" + term(left, numbers) + " " + op + " " + term(right, numbers) + ")";
  }

  std::string of(const Condition& condition) {
    ConditionTranslator inner(columns, dialect, expressions);
    condition.accept(inner);
    return inner.text;
  }

 private:
  template <class Connective>
  void both(std::string_view keyword, const Connective& condition) {
    text = "(" + of(condition.first()) + " " + std::string(keyword) + " " + of(condition.second()) +
           ")";
  }

  Term resolved(const Term& written) const {
    Term term(written.getText());
    term.resolve(columns);
    return term;
  }

  // Texts compare byte by byte: PostgreSQL's by the "C" collation.
  std::string term(const Term& term, bool number) const {
    const std::string bytes = dialect == Dialect::Postgresql ? " COLLATE \"C\"" : "";
    if (const std::optional<std::size_t> column = term.columnPosition()) {
      const std::string named = expressions.empty() ? c(*column) : expressions[*column];
      return number ? named : "CAST(" + named + " AS TEXT)" + bytes;
    }
    return number ? std::to_string(toInteger(term.getText())) : literal(term.getText()) + bytes;
  }

  const Columns& columns;
  Dialect dialect;
  std::vector<std::string> expressions;
};

// A block of relations, products, renames and selects, as one plain
// SELECT's parts: its FROM items, the expression of each column, and the
// conditions of its WHERE. Only where the order and the repeats of its
// rows do not show, under a project.
struct Block {
  std::vector<std::string> from;
  std::vector<std::string> expressions;
  Columns columns;
  std::vector<std::string> where;
};

std::optional<Block> blockOf(const Expression& node, const Engine& engine, Dialect dialect,
                             std::set<std::string>& relations, std::size_t& aliases) {
  switch (node.kind()) {
    case ExpressionKind::Relation: {
      const std::string name(static_cast<const Identity&>(node).relationName());
      const Relation& relation = engine.relations().at(name);
      relations.insert(name);
      const std::string alias = "t" + std::to_string(++aliases);
      Block block{{identifier(name) + " AS " + alias}, {}, relation.getColumns(), {}};
      for (std::size_t k = 0; k < relation.getM(); ++k) {
        block.expressions.push_back(alias + "." + identifier("f" + std::to_string(k)));
      }
      return block;
    }
    case ExpressionKind::Rename: {
      const auto& rename = static_cast<const Rename&>(node);
      std::optional<Block> block = blockOf(rename.operand(), engine, dialect, relations, aliases);
      if (block) {
        const std::vector<std::string_view> names = rename.newColumnNames();
        for (std::size_t k = 0; k < block->columns.size(); ++k) {
          block->columns[k].setName(k < names.size() ? std::string(names[k]) : "");
        }
      }
      return block;
    }
    case ExpressionKind::Select: {
      const auto& select = static_cast<const Select&>(node);
      std::optional<Block> block = blockOf(select.operand(), engine, dialect, relations, aliases);
      if (block) {
        ConditionTranslator condition(block->columns, dialect, block->expressions);
        block->where.push_back(condition.of(select.condition()));
      }
      return block;
    }
    case ExpressionKind::Product: {
      const auto& product = static_cast<const Product&>(node);
      std::optional<Block> first = blockOf(product.left(), engine, dialect, relations, aliases);
      std::optional<Block> second = blockOf(product.right(), engine, dialect, relations, aliases);
      if (!first || !second) {
        return std::nullopt;
      }
      first->from.insert(first->from.end(), second->from.begin(), second->from.end());
      first->expressions.insert(first->expressions.end(), second->expressions.begin(),
                                second->expressions.end());
      first->columns.insert(first->columns.end(), second->columns.begin(), second->columns.end());
      first->where.insert(first->where.end(), second->where.begin(), second->where.end());
      return first;
    }
    default:
      return std::nullopt;
  }
}

// The plain SELECT DISTINCT of a project over a block, its columns named as
// raeval's result names them, char columns under the "C" collation on
// PostgreSQL, so that ORDER BY 1, 2, ... orders as raeval does: none when
// the project's operand is no block.
std::optional<std::string> plainProject(const Project& project, const Engine& engine,
                                        Dialect dialect, std::set<std::string>& relations,
                                        Columns& columns) {
  std::size_t aliases = 0;
  std::set<std::string> named;
  const std::optional<Block> block = blockOf(project.operand(), engine, dialect, named, aliases);
  if (!block) {
    return std::nullopt;
  }
  std::string select = "SELECT DISTINCT ";
  for (std::size_t k = 0; k < project.namesProjected().size(); ++k) {
    const std::size_t position = lastColumnNamed(block->columns, project.namesProjected()[k]);
    if (position == NO_COLUMN) {
      return std::nullopt;  // the numbered form says what is wrong
    }
    const Column& column = block->columns[position];
    columns.push_back(column);
    select +=
        (k == 0 ? "" : ", ") + block->expressions[position] +
        (dialect == Dialect::Postgresql && column.getType() != INT_TYPE ? " COLLATE \"C\"" : "") +
        " AS " + resultName(column, k);
  }
  select += "\nFROM ";
  for (std::size_t k = 0; k < block->from.size(); ++k) {
    select += (k == 0 ? "" : ", ") + block->from[k];
  }
  for (std::size_t k = 0; k < block->where.size(); ++k) {
    select += (k == 0 ? "\nWHERE " : "\n  AND ") + block->where[k];
  }
  relations.insert(named.begin(), named.end());
  return select;
}

// A plain SELECT of the rows of `node`, with its columns: a project over a
// block, or a union, minus or intersect of plain SELECTs of like columns,
// which hold their rows once each, so that the set operations of SQL give
// what raeval's give. SQL reads a compound left to right (SQLite) or
// INTERSECT first (PostgreSQL): a compound stands only on the left, and
// never left of INTERSECT, so that both read it alike. None otherwise.
std::optional<std::string> plainSelect(const Expression& node, const Engine& engine,
                                       Dialect dialect, std::set<std::string>& relations,
                                       Columns& columns, bool& compound) {
  if (node.kind() == ExpressionKind::Project) {
    compound = false;
    return plainProject(static_cast<const Project&>(node), engine, dialect, relations, columns);
  }
  const Expression* left = nullptr;
  const Expression* right = nullptr;
  std::string_view operation;
  if (node.kind() == ExpressionKind::Union) {
    const auto& both = static_cast<const Union&>(node);
    left = &both.left();
    right = &both.right();
    operation = "UNION";
  } else if (node.kind() == ExpressionKind::Minus) {
    const auto& both = static_cast<const Minus&>(node);
    left = &both.left();
    right = &both.right();
    operation = "EXCEPT";
  } else if (node.kind() == ExpressionKind::Intersect) {
    const auto& both = static_cast<const Intersect&>(node);
    left = &both.left();
    right = &both.right();
    operation = "INTERSECT";
  } else {
    return std::nullopt;
  }
  Columns ofRight;
  bool rightCompound = false;
  std::optional<std::string> first =
      plainSelect(*left, engine, dialect, relations, columns, compound);
  const std::optional<std::string> second =
      plainSelect(*right, engine, dialect, relations, ofRight, rightCompound);
  if (!first || !second || rightCompound || (compound && operation == "INTERSECT") ||
      columns.size() != ofRight.size() ||
      !std::equal(columns.begin(), columns.end(), ofRight.begin(),
                  [](const Column& a, const Column& b) {
                    return (a.getType() == INT_TYPE) == (b.getType() == INT_TYPE);
                  })) {
    return std::nullopt;
  }
  compound = true;
  return *first + "\n" + std::string(operation) + "\n" + *second;
}

class Translator : public ExpressionVisitor {
 public:
  Translator(const Engine& engine, Dialect dialect) : engine(engine), dialect(dialect) {}
  Translated result;
  std::set<std::string> relations;  // the names the query uses
  std::vector<std::string> tables;  // the common table expressions, NAME AS (SELECT ...)
  // The node each table gives the rows of, by the table's name: its text in
  // the query, cut to a line.
  std::map<std::string, std::string> nodes;

  Translated of(const Expression& node) {
    Translator inner(engine, dialect);
    std::swap(inner.tables, tables);
    std::swap(inner.nodes, nodes);
    node.accept(inner);
    std::swap(inner.tables, tables);
    std::swap(inner.nodes, nodes);
    relations.insert(inner.relations.begin(), inner.relations.end());
    constexpr std::size_t SHOWN = 72;
    const std::string_view text = node.getText();
    nodes[inner.result.name] = printable(
        text.size() > SHOWN ? std::string(text.substr(0, SHOWN)) + "..." : std::string(text));
    return std::move(inner.result);
  }

  void visit(const Identity& node) override {
    const std::string name(node.relationName());
    const Relation& relation = engine.relations().at(name);
    relations.insert(name);
    std::string select = "SELECT ";
    for (std::size_t k = 0; k < relation.getM(); ++k) {
      select += identifier("f" + std::to_string(k)) + " AS " + c(k) + ", ";
    }
    result = {table(select + "\"_n\" AS _o FROM " + identifier(name)), relation.getColumns()};
  }

  void visit(const Select& node) override {
    Translated operand = of(node.operand());
    ConditionTranslator condition(operand.columns, dialect);
    result = {table("SELECT * FROM " + operand.name + " WHERE " + condition.of(node.condition())),
              operand.columns};
  }

  void visit(const Project& node) override {
    Translated operand = of(node.operand());
    Columns columns;
    std::string chosen;
    for (std::size_t k = 0; k < node.namesProjected().size(); ++k) {
      const std::size_t position = lastColumnNamed(operand.columns, node.namesProjected()[k]);
      if (position == NO_COLUMN) {
        throw Error("project: no column is named " + quote(node.namesProjected()[k]));
      }
      columns.push_back(operand.columns[position]);
      chosen += (k == 0 ? "" : ", ") + c(position) + " AS " + c(k);
    }
    result = {sorted(table("SELECT DISTINCT " + chosen + " FROM " + operand.name), columns),
              columns};
  }

  void visit(const Rename& node) override {
    Translated operand = of(node.operand());
    const std::vector<std::string_view> names = node.newColumnNames();
    for (std::size_t k = 0; k < operand.columns.size(); ++k) {
      operand.columns[k].setName(k < names.size() ? std::string(names[k]) : "");
    }
    result = std::move(operand);
  }

  void visit(const Union& node) override { combined("UNION", node); }
  void visit(const Minus& node) override { combined("EXCEPT", node); }
  void visit(const Intersect& node) override { combined("INTERSECT", node); }

  void visit(const Product& node) override { paired(node.left(), node.right(), nullptr); }
  void visit(const HashJoin& node) override {
    paired(node.left(), node.right(), &node.condition());
  }
  void visit(const Join& node) override {
    if (node.condition() != nullptr) {
      paired(node.left(), node.right(), node.condition());
      return;
    }
    // The natural join: the pairs whose columns of one name hold the same
    // texts (the first column of a name in each operand), E1's columns and
    // then E2's whose names E1 lacks.
    const Translated first = of(node.left());
    const Translated second = of(node.right());
    std::string equal;
    Columns columns = first.columns;
    std::string chosen = columnList(first.columns.size(), "a.");
    std::set<std::string> compared;
    for (std::size_t k = 0; k < second.columns.size(); ++k) {
      const std::string& name = second.columns[k].getName();
      const auto inFirst = std::find_if(first.columns.begin(), first.columns.end(),
                                        [&](const Column& one) { return one.getName() == name; });
      if (inFirst == first.columns.end()) {
        chosen += (chosen.empty() ? "" : ", ") + std::string("b.") + c(k);
        columns.push_back(second.columns[k]);
      } else if (compared.insert(name).second) {
        equal += (equal.empty() ? "" : " AND ") + std::string("CAST(a.") +
                 c(static_cast<std::size_t>(inFirst - first.columns.begin())) +
                 " AS TEXT) = CAST(b." + c(k) + " AS TEXT)";
      }
    }
    std::string renamed;
    for (std::size_t k = 0, from = 0; k < columns.size(); ++k) {
      const std::size_t comma = chosen.find(", ", from);
      renamed += (k == 0 ? "" : ", ") + chosen.substr(from, comma - from) + " AS " + c(k);
      from = comma == std::string::npos ? comma : comma + 2;
    }
    result = {
        table("SELECT " + renamed + ", ROW_NUMBER() OVER (ORDER BY a._o, b._o) AS _o FROM " +
              first.name + " a, " + second.name + " b" + (equal.empty() ? "" : " WHERE " + equal)),
        columns};
  }

  // divide(E1, E2) as its definition gives it: the distinct X of E1, sorted,
  // for which no row of E2's Y lacks a row of E1 with that X and Y.
  void visit(const Divide& node) override {
    const Translated first = of(node.left());
    const Translated second = of(node.right());
    std::vector<std::string> yNames;
    for (const Column& column : second.columns) {
      if (std::find(yNames.begin(), yNames.end(), column.getName()) == yNames.end()) {
        yNames.push_back(column.getName());
      }
    }
    std::string same;  // a row e of E1 holds q's X and d's Y
    for (const std::string& name : yNames) {
      const std::size_t inFirst = lastColumnNamed(first.columns, name);
      if (inFirst == NO_COLUMN) {
        throw Error("divide: the column " + quote(name) +
                    " of the second operand is no column of the first");
      }
      same += " AND CAST(e." + c(inFirst) + " AS TEXT) = CAST(d." +
              c(lastColumnNamed(second.columns, name)) + " AS TEXT)";
    }
    Columns columns;
    std::string chosen;
    std::set<std::string> seen;
    for (const Column& column : first.columns) {
      if (std::find(yNames.begin(), yNames.end(), column.getName()) == yNames.end() &&
          seen.insert(column.getName()).second) {
        const std::size_t position = lastColumnNamed(first.columns, column.getName());
        chosen += (chosen.empty() ? "" : ", ") + c(position) + " AS " + c(columns.size());
        same +=
            " AND CAST(e." + c(position) + " AS TEXT) = CAST(q." + c(columns.size()) + " AS TEXT)";
        columns.push_back(first.columns[position]);
      }
    }
    if (columns.empty()) {
      throw Error("divide: every column of the first operand is one of the second's");
    }
    const std::string quotients =
        sorted(table("SELECT DISTINCT " + chosen + " FROM " + first.name), columns);
    result = {
        table("SELECT * FROM " + quotients + " q WHERE NOT EXISTS (SELECT 1 FROM " + second.name +
              " d WHERE NOT EXISTS (SELECT 1 FROM " + first.name + " e WHERE TRUE" + same + "))"),
        columns};
  }

 private:
  // A new common table expression of `select`: its name.
  std::string table(const std::string& select) {
    tables.push_back("q" + std::to_string(tables.size() + 1) + " AS (" + select + ")");
    return "q" + std::to_string(tables.size());
  }

  // The rows of the table `name`, of the columns c0.., numbered in
  // raeval's order of rows: int columns by value, char columns by bytes,
  // column by column.
  std::string sorted(const std::string& name, const Columns& columns) {
    std::string order;
    for (std::size_t k = 0; k < columns.size(); ++k) {
      order +=
          (k == 0 ? "" : ", ") + c(k) +
          (dialect == Dialect::Postgresql && columns[k].getType() != INT_TYPE ? " COLLATE \"C\""
                                                                              : "");
    }
    return table("SELECT " + columnList(columns.size()) + ", ROW_NUMBER() OVER (ORDER BY " + order +
                 ") AS _o FROM " + name);
  }

  // A union, minus or intersection: each row numbered among its equals in
  // its operand, so that the set operation on (row, number) keeps as many
  // copies as raeval does, then sorted.
  template <class Binary>
  void combined(std::string_view operation, const Binary& node) {
    const Translated first = of(node.left());
    Translated second = of(node.right());
    // The second operand is read under the first's columns: an int as the
    // text of a char column, as raeval reads it; a char under an int column
    // sorts by the number atoi reads of it, which SQL would not.
    bool readable = first.columns.size() == second.columns.size();
    std::string asFirst = "SELECT ";
    for (std::size_t k = 0; readable && k < first.columns.size(); ++k) {
      const bool intFirst = first.columns[k].getType() == INT_TYPE;
      const bool intSecond = second.columns[k].getType() == INT_TYPE;
      readable = intFirst == intSecond || intSecond;
      asFirst +=
          (intFirst == intSecond ? c(k) : "CAST(" + c(k) + " AS TEXT)") + " AS " + c(k) + ", ";
    }
    if (!readable) {
      throw Error(
          "the operands' columns differ in number, or a char column of the second "
          "stands under an int column of the first, which SQL cannot read as raeval "
          "does");
    }
    second.name = table(asFirst + "_o FROM " + second.name);
    const std::string all = columnList(first.columns.size());
    const auto numbered = [&](const Translated& operand) {
      return table("SELECT " + all + ", ROW_NUMBER() OVER (PARTITION BY " + all + ") AS _k FROM " +
                   operand.name);
    };
    const std::string ofFirst = numbered(first);
    const std::string ofSecond = numbered(second);
    result = {sorted(table("SELECT " + all + ", _k FROM " + ofFirst + " " + std::string(operation) +
                           " SELECT " + all + ", _k FROM " + ofSecond),
                     first.columns),
              first.columns};
  }

  // A product, or a select over one: the pairs in the product's order.
  void paired(const Expression& left, const Expression& right, const Condition* condition) {
    const Translated first = of(left);
    const Translated second = of(right);
    Columns columns = first.columns;
    columns.insert(columns.end(), second.columns.begin(), second.columns.end());
    std::string select = "SELECT ";
    for (std::size_t k = 0; k < columns.size(); ++k) {
      select += (k < first.columns.size() ? "a." + c(k) : "b." + c(k - first.columns.size())) +
                " AS " + c(k) + ", ";
    }
    select += "ROW_NUMBER() OVER (ORDER BY a._o, b._o) AS _o FROM " + first.name + " a, " +
              second.name + " b";
    std::string pairs = table(select);
    if (condition != nullptr) {
      ConditionTranslator translated(columns, dialect);
      pairs = table("SELECT * FROM " + pairs + " WHERE " + translated.of(*condition));
    }
    result = {pairs, columns};
  }

  const Engine& engine;
  Dialect dialect;
};

// Whether PostgreSQL can store `text`: no NUL byte, and UTF-8 throughout.
bool storable(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\0') {
      return false;
    }
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
    } else if (const std::size_t size = utf8SizeAt(text, at); size > 0) {
      at += size;
    } else {
      return false;
    }
  }
  return true;
}

// CREATE TABLE and INSERT of a relation, its int fields as integers: each
// must be a plain whole number, so that its text and its value agree.
std::string tableOf(const std::string& name, const Relation& relation, Dialect dialect) {
  // Integers of 64 bits are BIGINT but in SQLite, and a text holds no NUL
  // byte and only UTF-8 but in SQLite.
  const bool sqlite = dialect == Dialect::Sqlite;
  std::string script = "CREATE TABLE " + identifier(name) + " (";
  for (std::size_t k = 0; k < relation.getM(); ++k) {
    script += identifier("f" + std::to_string(k)) + (relation.getColumns()[k].getType() != INT_TYPE
                                                         ? " TEXT, "
                                                     : sqlite ? " INTEGER, "
                                                              : " BIGINT, ");
  }
  script += "\"_n\" INTEGER);\n";
  for (std::size_t row = 0; row < relation.getN(); ++row) {
    script += "INSERT INTO " + identifier(name) + " VALUES (";
    for (std::size_t k = 0; k < relation.getM(); ++k) {
      const std::string_view field = relation.field(row, k);
      if (relation.getColumns()[k].getType() == INT_TYPE) {
        if (!isPlainWholeNumber(field) || field.size() > 18) {
          throw Error("relation " + quote(name) + ", row " + std::to_string(row + 1) +
                      ": the int field " + quote(field) +
                      " is no plain whole number, whose text SQL would not keep");
        }
        script += std::string(field) + ", ";
      } else if (!sqlite && !storable(field)) {
        throw Error("relation " + quote(name) + ", row " + std::to_string(row + 1) +
                    ": the field " + quote(printable(field)) +
                    " holds a NUL byte or bytes that are not UTF-8, which PostgreSQL does not "
                    "store");
      } else {
        script += literal(field) + ", ";
      }
    }
    script += std::to_string(row) + ");\n";
  }
  return script;
}

// What a script says after its tables: the query as SQL, with the
// relations it names.
struct Body {
  std::string text;
  std::set<std::string> relations;
};

// A project over relations, products, renames and selects, or a union,
// minus or intersect of such: plain SELECT DISTINCTs, their rows ordered as
// the project orders them. None for any other query.
std::optional<Body> plainBody(const Expression& root, const Engine& engine, Dialect dialect) {
  Body body;
  Columns columns;
  bool compound = false;
  const std::optional<std::string> plain =
      plainSelect(root, engine, dialect, body.relations, columns, compound);
  if (!plain) {
    return std::nullopt;
  }
  std::string order;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    order += (k == 0 ? "" : ", ") + std::to_string(k + 1);
  }
  body.text = *plain + "\nORDER BY " + order + ";\n";
  return body;
}

// Any query: a common table expression a node, the last SELECT naming the
// columns as raeval's result does and ordering the rows by raeval's order.
Body numberedBody(const Expression& root, const Engine& engine, Dialect dialect, bool explained) {
  Translator translator(engine, dialect);
  const Translated translated = translator.of(root);
  std::string text = "WITH";
  for (std::size_t k = 0; k < translator.tables.size(); ++k) {
    const std::string name = "q" + std::to_string(k + 1);
    text += k == 0 ? "\n" : ",\n";
    if (const auto node = translator.nodes.find(name);
        explained && node != translator.nodes.end()) {
      text += "  -- " + name + ": the rows of " + node->second + "\n";
    }
    text += "  " + translator.tables[k];
  }
  for (std::size_t k = 0; k < translated.columns.size(); ++k) {
    if (translated.columns[k].getName().empty()) {
      text += "\n-- column " + std::to_string(k + 1) + " has no name in raeval (a rename " +
              "gave it none): here it is column" + std::to_string(k + 1);
    }
  }
  text += "\nSELECT ";
  for (std::size_t k = 0; k < translated.columns.size(); ++k) {
    text += (k == 0 ? "" : ", ") + c(k) + " AS " + resultName(translated.columns[k], k);
  }
  text += " FROM " + translated.name + " ORDER BY _o;\n";
  return {std::move(text), std::move(translator.relations)};
}

}  // namespace

std::string sqlScript(const Engine& engine, std::string_view query, bool withData, Dialect dialect,
                      bool explained) {
  std::string script;
  engine.readTree(query, [&](const Expression& root) {
    std::optional<Body> body = plainBody(root, engine, dialect);
    if (!body) {
      body = numberedBody(root, engine, dialect, explained);
    }
    if (withData) {
      for (const std::string& name : body->relations) {
        script += tableOf(name, engine.relations().at(name), dialect);
      }
    }
    script += body->text;
  });
  return script;
}

}  // namespace raeval
