/*
 * Checks the helpers that word the program's diagnostics: suggestions for misspelt names,
 * collected warnings, and counts with their noun. The helpers are called directly, without running
 * a query. One kept warning is also rendered against its query, which ties the place it recorded
 * to the column of the caret.
 */
#include "store/messages/Diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace raeval {
namespace {

TEST(DidYouMean, SuggestsOnlyNamesThatAreClose) {
  const std::vector<std::string> names{"sid", "sname", "rating", "age", "Sailors", "b"};
  // An exact match such as "sid" gets no suggestion. "B" finds "b" because only the case differs,
  // while "a" finds nothing.
  const struct {
    std::string_view name, suggestion;
  } cases[] = {
      {"snme", "; did you mean \"sname\"?"},
      {"ratng", "; did you mean \"rating\"?"},
      {"Sailor", "; did you mean \"Sailors\"?"},
      {"SAILORS", "; did you mean \"Sailors\"?"},
      {"SID", "; did you mean \"sid\"?"},
      {"B", "; did you mean \"b\"?"},
      // Short names are close to too much to suggest by edits.
      {"a", ""},
      {"x", ""},
      {"colour", ""},
      {"sid", ""},
      {std::string_view("\0\0\0", 3), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(didYouMean(c.name, names), c.suggestion) << c.name;
  }
  // The candidate is a single edit away, yet no suggestion is expected for a name this long.
  const std::string longName(100000, 'x');
  EXPECT_EQ(didYouMean(longName, {longName + "y"}), "");
}

TEST(Warnings, KeepsOneWarningForEachKindAndPlace) {
  const std::string line = "select(R, EQ(a, a))";
  const std::string_view query(line);
  Warnings warnings;
  // The two a's read the same but lie at offsets 13 and 16, so a place is where the view points,
  // not its text.
  warnings.add(WarningKind::AmbiguousName, "first", query.substr(13, 1));
  warnings.add(WarningKind::AmbiguousName, "again", query.substr(13, 1));
  warnings.add(WarningKind::AmbiguousName, "other place", query.substr(16, 1));
  warnings.add(WarningKind::ConstantComparison, "other kind", query.substr(13, 1));
  // With no place given, the message tells these warnings apart.
  warnings.add(WarningKind::SurplusFields, "about a line");
  warnings.add(WarningKind::SurplusFields, "about a line");
  warnings.add(WarningKind::SurplusFields, "about another line");
  std::vector<std::string> messages;
  for (const Warning& warning : warnings.all()) {
    messages.push_back(warning.message);
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"first", "other place", "other kind",
                                                "about a line", "about another line"}));
  // Offset 16 plus the indent of two puts the caret after 18 spaces.
  EXPECT_EQ(describe(warnings.all()[1], query),
            "raeval: warning: other place\n  select(R, EQ(a, a))\n                  ^\n");
}

TEST(Counted, UsesTheSingularForOne) {
  EXPECT_EQ(counted(0, "name"), "0 names");
  EXPECT_EQ(counted(1, "column"), "1 column");
  EXPECT_EQ(counted(50, "column"), "50 columns");
}

}  // namespace
}  // namespace raeval
