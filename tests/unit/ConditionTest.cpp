#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TableSupport.h"
#include "conditions/Comparison.h"
#include "conditions/Condition.h"
#include "conditions/Term.h"
#include "store/files/Database.h"
#include "store/messages/Error.h"
#include "store/table/Text.h"

namespace raeval {
namespace {

// A condition or comparison parsed from its own text, as a select parses it.
class Parsing : public ::testing::Test {
 protected:
  // Makes `text` the query line; what is parsed must be a view into it.
  std::string_view prepare(const std::string& text) {
    line = text;
    output.clear();
    context = std::make_unique<ParseContext>(database, line, Limits{}, output, warnings);
    return line;
  }

  std::string line;
  std::string output;
  Warnings warnings;
  TextSource source{""};
  Database database{source, warnings};
  std::unique_ptr<ParseContext> context;
};

TEST(CompConstructor, SplitsAtTheOneComma) {
  const struct {
    std::string_view arguments, left, right;
  } cases[] = {
      {"a, b", "a", "b"}, {"  a ,  b  ", "a", "b"}, {"(a, b", "(a", "b"},
      {"a, ", "a", ""},   {", b", "", "b"},         {"'x y', 'z'", "'x y'", "'z'"},
  };
  for (const auto& c : cases) {
    std::string_view left, right;
    compConstructor(c.arguments, left, right);
    EXPECT_EQ(left, c.left) << c.arguments;
    EXPECT_EQ(right, c.right) << c.arguments;
  }
}

TEST(CompConstructor, RefusesAnyOtherNumberOfCommas) {
  for (const std::string_view arguments : {"a", "", "a, b, c", "name, 'a,b'", "f(a, b), c"}) {
    std::string_view left, right;
    EXPECT_THROW(compConstructor(arguments, left, right), Error) << arguments;
  }
}

TEST_F(Parsing, CompCreateMakesTheNodeOfTheFirstMatchingKeyword) {
  const auto isA = [&](const std::string& text, auto* type) {
    const std::string_view parsed = prepare(text);
    const std::unique_ptr<Comparison> node = compCreate(parsed, *context);
    return dynamic_cast<const std::remove_pointer_t<decltype(type)>*>(node.get()) != nullptr;
  };
  EXPECT_TRUE(isA("EQ(a, b)", static_cast<EQ*>(nullptr)));
  EXPECT_TRUE(isA("NEQ(a, b)", static_cast<NEQ*>(nullptr)));
  EXPECT_TRUE(isA("LTE(a, b)", static_cast<LTE*>(nullptr)));
  EXPECT_TRUE(isA("LT(a, b)", static_cast<LT*>(nullptr)));
  EXPECT_TRUE(isA("GTE(a, b)", static_cast<GTE*>(nullptr)));
  EXPECT_TRUE(isA("GT(a, b)", static_cast<GT*>(nullptr)));
  EXPECT_TRUE(isA("   GT(x, 1)   ", static_cast<GT*>(nullptr)));
  EXPECT_EQ(output, "");
}

TEST_F(Parsing, CompCreateReportsUnknownComparisonsOnStandardOutput) {
  for (const std::string text : {"eq(a, b)", "", "(EQ(a, b))", "  XX(a, b)  ", "\tEQ(a, b)"}) {
    const std::string_view parsed = prepare(text);
    EXPECT_EQ(compCreate(parsed, *context), nullptr) << text;
    EXPECT_EQ(output, "SYNTAX ERROR! - unknown comparison: \"" + std::string(trim(text)) + "\"\n");
  }
}

TEST_F(Parsing, MalformedConditionsAreErrors) {
  for (const std::string text :
       {"EQ(", "GTE(", "AND(", "NOT(", "EQ()", "EQ(a)", "EQ(a, b, c)", "AND(EQ(a, 1))",
        "AND(EQ(a, 1), EQ(b, 2), EQ(c, 3))", "OR()", "NOT(EQ(a, 1), EQ(b, 2))", "EQ(a, 1) x",
        "AND(EQ(a, 1), EQ(b, 2)))", "NOT (EQ(a, 1)) EQ(b, 2)"}) {
    // An unbalanced line fails as soon as it is prepared.
    const auto parse = [&] {
      const std::string_view parsed = prepare(text);
      return condCreate(parsed, *context);
    };
    EXPECT_THROW(parse(), Error) << text;
  }
}

// Decided by the characters after the keyword: a keyword followed by
// anything but blanks and "(" is no keyword, and the text is an unknown
// comparison.
TEST_F(Parsing, OnlyAKeywordFollowedByAParenthesisIsOne) {
  for (const std::string text :
       {"EQ", "AND", "OR", "ORx", "NOT", "ORANGE", "gt(a, 1)", "EQUAL(a, 1)", "a > 1",
        "NOT EQ(a, 1)", "OR[EQ(a, 1), EQ(b, 9)]"}) {
    const std::string_view parsed = prepare(text);
    const Relation relation = testing::relationOf({"a int"}, "1\n");
    const std::unique_ptr<Condition> condition = condCreate(parsed, *context);
    condition->prepare(relation.getColumns(), warnings);
    EXPECT_FALSE(condition->getValue(Row(relation, 0))) << text;
    EXPECT_EQ(output, "SYNTAX ERROR! - unknown comparison: \"" + text + "\"\n");
  }
}

// Evaluates a condition on the row (age 10, name 'Smith', n 9, w 'Smith')
// of columns age int, name char(20), n int, w char(30), for the row alone
// and for all rows of its relation at once, twice (the second time from the
// numbers its block keeps), which must all agree.
class Evaluating : public Parsing {
 protected:
  bool holds(const std::string& text) {
    const Relation relation = testing::relationOf(
        {"age int", "name char(20)", "n int", "w char(30)"}, "10,'Smith',9,'Smith'\n");
    const std::string_view parsed = prepare(text);
    const std::unique_ptr<Condition> condition = condCreate(parsed, *context);
    condition->prepare(relation.getColumns(), warnings);
    const bool value = condition->getValue(Row(relation, 0));
    const std::vector<std::uint32_t> expected =
        value ? std::vector<std::uint32_t>{0} : std::vector<std::uint32_t>{};
    EXPECT_EQ(condition->rowsWhere(relation), expected) << text;
    EXPECT_EQ(condition->rowsWhere(relation), expected) << text << ", scanned again";
    return value;
  }
};

TEST_F(Evaluating, OrderComparesIntegersWhenBothTermsAreIntsAndTextsOtherwise) {
  const struct {
    std::string condition;
    bool value;
  } cases[] = {
      // int column and unquoted literal: integers
      {"LT(age, 9)", false},
      {"GT(age, 9)", true},
      {"LT(age, 10)", false},
      {"LTE(age, 10)", true},
      {"GTE(age, 010)", true},
      {"LT(age, -3)", false},
      {"GT(9, age)", false},
      // two int columns: integers (texts would put 10 before 9)
      {"GT(age, n)", true},
      {"LT(age, n)", false},
      // two unquoted literals: integers
      {"LT(9, 10)", true},
      {"GTE(x, 0)", true},
      // int column and quoted literal: texts
      {"LT(age, '9')", false},
      {"GT(age, '9')", true},
      // char column and quoted literal: texts, whatever the width
      {"GT(name, 'M')", true},
      {"GTE(name, 'M')", true},
      {"LTE(name, 'M')", false},
      {"GT(w, 'M')", true},
      // char column and unquoted literal, and char against int: texts
      {"LT(name, 5)", true},
      {"GT(name, age)", false},
      {"LT(age, name)", false},
      // two char columns: texts
      {"GTE(name, w)", true},
      {"GT(name, w)", false},
      // two quoted literals, and quoted against unquoted: texts
      {"LT('a', 'b')", true},
      {"LT('10', '9')", true},
      {"LT('10', 9)", true},
      // a proper prefix sorts first
      {"LT('Smith, 'Smith')", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(holds(c.condition), c.value) << c.condition;
  }
}

TEST_F(Evaluating, EqualityComparesExactTexts) {
  const struct {
    std::string condition;
    bool value;
  } cases[] = {
      {"EQ(age, 10)", true},       {"EQ(age, 010)", false},    {"NEQ(age, 010)", true},
      {"EQ(name, 'Smith')", true}, {"EQ(name, Smith)", false}, {"EQ(name, w)", true},
      {"EQ(a, a)", true},          {"EQ(Age, 10)", false},     {"EQ(  age ,  10  )", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(holds(c.condition), c.value) << c.condition;
  }
}

TEST_F(Evaluating, ConnectivesCombineAndNest) {
  const struct {
    std::string condition;
    bool value;
  } cases[] = {
      {"AND(EQ(age, 10), EQ(n, 9))", true},
      {"AND(EQ(age, 10), EQ(n, 8))", false},
      {"OR(EQ(age, 1), EQ(n, 9))", true},
      {"OR(EQ(age, 1), EQ(n, 8))", false},
      {"NOT(EQ(age, 10))", false},
      {"NOT(NOT(EQ(age, 10)))", true},
      {"AND(EQ(age, 10), OR(EQ(n, 1), EQ(w, 'Smith')))", true},
      {"AND( EQ(age, 10) , EQ(n, 9) )", true},
      {"OR (EQ(age, 1), EQ(n, 9))", true},
      {"NOT  (EQ(age, 10))", false},
      {"AND( EQ (age, 10), GTE  (n, 9))", true},
      // An unknown comparison is false, and an empty condition is unknown.
      {"eq(age, 10)", false},
      {"NOT(eq(age, 10))", true},
      {"NOT()", true},
      {"OR(EQ(age, 1), )", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(holds(c.condition), c.value) << c.condition;
  }
}

// A select of a column against a number reads the column's numbers in a
// loop of its own for each way the rows are held; each must keep the rows
// that the comparison, tested row by row on its texts, holds for. The forms
// share their blocks, so every scan but the very first reads the numbers
// the blocks keep, which those loops read.
TEST_F(Evaluating, AColumnAgainstANumberKeepsTheRowsItHoldsForHoweverTheRowsAreHeld) {
  const Relation r = testing::relationOf(
      {"a int", "b char(3)"}, "5,x\n-3,y\n07,x\n7,z\n 7,y\n10,x\n-9223372036854775808,z\n6,y\n");
  const Relation s = testing::relationOf({"c int"}, "6\n8\n-1\n");
  Relation kept(r);
  kept.keepRows({6, 0, 2, 2, 5, 1});
  const Relation product = Relation::product(r, s);
  Relation productKept(product);
  productKept.keepRows({23, 0, 4, 4, 17, 9, 12});
  const struct {
    const char* form;
    const Relation& relation;
  } forms[] = {
      {"a block's lines", r},
      {"some of them, one number a row", kept},
      {"a product", product},
      {"some rows of a product", productKept},
  };
  const std::vector<std::string> conditions = {
      "LT(a, 7)",  "LTE(a, 7)", "GT(a, 7)",  "GTE(a, 7)", "LT(7, a)",
      "LTE(7, a)", "GT(7, a)",  "GTE(7, a)", "GT(a, -3)", "LT(-4, a)",
      "GTE(c, 6)", "LT(6, c)",  "LTE(c, 0)", "GT(a, c)",  "LT(a, 99999999999999999999)",
  };
  for (const auto& form : forms) {
    for (const std::string& text : conditions) {
      if (text.find('c') != std::string::npos && form.relation.getM() < 3) {
        continue;
      }
      const std::string_view parsed = prepare(text);
      const std::unique_ptr<Condition> condition = condCreate(parsed, *context);
      condition->prepare(form.relation.getColumns(), warnings);
      std::vector<std::uint32_t> expected;
      for (std::uint32_t row = 0; row < form.relation.getN(); ++row) {
        if (condition->getValue(Row(form.relation, row))) {
          expected.push_back(row);
        }
      }
      EXPECT_EQ(condition->rowsWhere(form.relation), expected) << text << " over " << form.form;
      EXPECT_EQ(condition->rowsWhere(form.relation), expected)
          << text << " over " << form.form << ", scanned again";
    }
  }
}

TEST(Term, TermsNameColumnsOrAreLiterals) {
  const Relation relation = testing::relationOf({"a int", "name char(20)", "a char(3)"}, "1,'Smith',x\n");
  const Row row(relation, 0);
  const struct {
    std::string_view term;
    int type;
    std::string_view value;
  } cases[] = {
      {"a", 0, "1"},  // the first of two columns named a
      {"name", 20, "'Smith'"}, {"'abc'", QUOTED_LITERAL_TYPE, "'abc'"},
      {"42", 0, "42"},         {"", 0, ""},
      {"A", 0, "A"},           {"nam", 0, "nam"},
  };
  for (const auto& c : cases) {
    Term term(c.term);
    term.resolve(relation.getColumns());
    EXPECT_EQ(term.getType(), c.type) << c.term;
    EXPECT_EQ(term.textIn(row), c.value) << c.term;
    EXPECT_EQ(term.numberOf(term.textIn(row)), toInteger(c.value)) << c.term;
  }
  EXPECT_EQ(row[2], "x");
}

}  // namespace
}  // namespace raeval
