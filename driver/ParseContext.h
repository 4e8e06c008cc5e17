#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/Expression.h"
#include "store/messages/Diagnostics.h"
#include "store/table/Catalog.h"
#include "store/table/Limits.h"

namespace raeval {

// How deep operators, and connectives within one condition, may nest. Each
// level costs stack while the query is evaluated and released (and while it
// is parsed, for conditions and the second operands of union, minus and
// product), so the limit keeps any query line from overflowing it.
inline constexpr int MAX_NESTING = 1000;

// The syntax of the query line, in one place. Every node's text is read
// through these helpers (by an operator's split and constructor, and by
// the conditions' and comparisons' constructors):
//
//   line       ::= expression                  parentheses balance over the line
//   expression ::= call | name                 a name holds no "(" or ")"
//   call       ::= head blank* "(" arguments ")" blank*
//                                              the ")" is the one matching the "("
//   arguments  ::= piece ("," piece)*          split at top-level commas
//
// A call's head is a keyword of one of the keyword tables (operators,
// connectives, comparisons); the tables are the only lists of keywords.
// Blanks are the space character alone, and quotes protect nothing.
//
// What parsing one query line needs: the catalog that relation names are
// looked up in, the line itself with an index of its parentheses and commas,
// the limits its nodes are held to, the text for standard output and the
// run's warnings. Every text handed to
// create, condCreate and compCreate is a view into the line, which outlives
// the expression tree, so an error can point at its place.
class ParseContext {
 public:
  // Standard output goes to `output`, so that it is there whatever stops
  // the run. An Error at the first "(" or ")" that has no partner, or when
  // the line is longer than its four-byte offsets reach.
  ParseContext(Catalog& catalog, std::string_view queryLine, Limits limits, std::string& output,
               Warnings& warnings);

  Catalog& getCatalog() const { return catalog; }
  const Limits& getLimits() const { return limits; }
  Warnings& getWarnings() const { return warnings; }

  // Whether `c` may stand in a keyword: a letter, a digit or "_".
  static bool isWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }

  // Whether `text` is the whole query line, blanks aside.
  bool isWholeLine(std::string_view text) const;

  // A text of the form head blank* "(" arguments ")", taken apart; `after`
  // is what follows the ")" that matches the "(", which a well-formed call
  // leaves blank (see expectNothingAfter).
  struct Call {
    std::string_view head;       // trimmed; may be empty
    std::string_view opening;    // the "("
    std::string_view arguments;  // between the "(" and its ")"
    std::string_view after;
  };
  // The call that `text` (trimmed) is; none when it holds no parenthesis.
  std::optional<Call> call(std::string_view text) const;

  // An Error at the text after a call's closing ")" unless it is blank.
  static void expectNothingAfter(const Call& call);

  // The offset in `text` of its first comma that is read at parenthesis
  // depth 0, the depth counted from the start of `text`; npos when there is
  // none. Answered from the index of the line, so a deep query is not
  // rescanned at every level.
  std::size_t topLevelComma(std::string_view text) const;

  // The offsets in `text` of its first two commas at parenthesis depth 0,
  // each npos when there is none.
  std::pair<std::size_t, std::size_t> firstTopLevelCommas(std::string_view text) const;

  // How many commas `text` holds at its parenthesis depth 0.
  std::size_t topLevelCommas(std::string_view text) const;

  // Splits `text`, the arguments of `keyword`, at its one top-level comma
  // into two trimmed pieces; an Error "KEYWORD REQUIREMENT (found N)" when
  // it has none or more than one.
  std::pair<std::string_view, std::string_view> splitInTwo(std::string_view text,
                                                           std::string_view keyword,
                                                           std::string_view requirement) const;

  // Splits `text`, the arguments of `keyword`, at its first top-level comma
  // into the trimmed operand before it and all that follows it; an Error
  // "KEYWORD REQUIREMENT" when it has none.
  std::pair<std::string_view, std::string_view> splitAtFirst(std::string_view text,
                                                             std::string_view keyword,
                                                             std::string_view requirement) const;

  // Adds a line to standard output.
  void print(std::string_view line);

  // Notes that the query calls `word`, a keyword of the language, and the
  // keywords noted: what a grader that forbids or requires some looks at.
  // `word` is a keyword table's own text, so that one keyword is always
  // the same view: told apart from the others by its address alone, as a
  // deep query notes its keywords thousands of times.
  void noteKeyword(std::string_view word) {
    if (std::none_of(keywords.begin(), keywords.end(),
                     [&](std::string_view noted) { return noted.data() == word.data(); })) {
      keywords.push_back(word);
    }
  }
  std::set<std::string> keywordsUsed() const { return {keywords.begin(), keywords.end()}; }

  // The comparisons of the selects above a node, as far as they compare
  // the node's columns: up to the nearest project, union or minus, which
  // make new rows of the columns below them. A product whose operands share
  // a column name reads them, to tell whether any select above joins it.
  struct ComparedAbove {
    // Each comparison's two terms, which may name columns, of one select.
    std::vector<std::pair<std::string_view, std::string_view>> terms;
    const ComparedAbove* next;  // the next select further up, if any
    // A rename stands between: the names above are no longer those below.
    bool renamed = false;
  };
  // What is compared above the node being made; none when nothing is.
  const ComparedAbove* comparedAbove() const { return compared; }
  void setComparedAbove(const ComparedAbove* above) { compared = above; }
  // Notes one more select above, comparing the terms of the comparisons in
  // `condition`, over what `next` notes: kept as long as the context.
  const ComparedAbove* noteSelect(std::string_view condition, const ComparedAbove* next);
  // Notes a rename above.
  const ComparedAbove* noteRename();

  // Counts the levels of nesting entered through it while it lives.
  class Nesting {
   public:
    explicit Nesting(int& depth) : depth(depth) {}
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    ~Nesting() { depth -= levels; }

    // One level deeper; an Error at `where` when that passes MAX_NESTING.
    void enter(std::string_view where);
    // Back up one level.
    void leave() {
      --depth;
      --levels;
    }

   private:
    int& depth;
    int levels = 0;
  };
  [[nodiscard]] Nesting nestExpressions() { return Nesting(expressionDepth); }
  [[nodiscard]] Nesting nestConditions() { return Nesting(conditionDepth); }

 private:
  // Offsets into the line, and depths, in four bytes: a deep query has
  // thousands of entries, and every page of them is a fresh one.
  using Offset = std::uint32_t;

  Offset offsetOf(std::string_view text) const;
  // The parenthesis depth after reading the line up to `offset`.
  Offset depthAt(Offset offset) const;

  Catalog& catalog;
  std::string_view line;
  Limits limits;
  // Every comma of the line as (depth, offset), sorted.
  std::vector<std::pair<Offset, Offset>> commas;
  // Every "(" of the line with its matching ")", as offsets, by the "(".
  std::vector<std::pair<Offset, Offset>> parentheses;
  // The offset of every ")", in order.
  std::vector<Offset> closings;
  std::string& output;
  Warnings& warnings;
  std::vector<std::string_view> keywords;  // views into the keyword tables
  std::deque<ComparedAbove> selectsAbove;  // every ComparedAbove noted
  bool holdsProduct = false;               // whether the line calls product or join at all
  const ComparedAbove* compared = nullptr;
  int expressionDepth = 0;
  int conditionDepth = 0;
};

}  // namespace raeval
