/*
 * Turns a folder of key files into a Key: readKey walks the directory and gives a KeyReader the
 * text of each question file and of all.rules. The reader writes what it finds straight into a
 * Question and remembers which kinds of rule it met. Those sets of kinds decide afterwards what
 * applyRules copies from all.rules, so this happens once the whole folder is read and before the
 * questions are sorted. Points are kept as whole millionths, which makes their sums exact, and
 * checkTotal refuses a key whose total would overflow. Bad input ends the reading with an Error;
 * nothing is skipped with a warning.
 */
#include "driver/grade/Key.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "conditions/Comparison.h"
#include "conditions/Condition.h"
#include "driver/Create.h"
#include "store/files/Files.h"
#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"
#include "store/table/Text.h"

namespace raeval {

namespace fs = std::filesystem;

// Works on the digits alone, never through a floating-point number. "1.25" gives 1 * 1,000,000,
// then 2 * 100,000 and 5 * 10,000: 1,250,000 millionths.
std::optional<Points> Points::read(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  // Both ".5" and "2." are refused, as is a sign, which is no digit. Nine whole digits make at
  // most about 10^15 millionths, so neither stoll nor the multiplication below can overflow; six
  // fraction digits are as many as the scale can hold before it reaches 0.
  if (whole.empty() || whole.size() > 9 || !digits(whole) || fraction.size() > 6 ||
      !digits(fraction) || (point != std::string_view::npos && fraction.empty())) {
    return std::nullopt;
  }
  std::int64_t millionths = std::stoll(std::string(whole)) * UNIT;
  std::int64_t scale = UNIT / 10;
  for (const char digit : fraction) {
    millionths += (digit - '0') * scale;
    scale /= 10;
  }
  return Points(millionths);
}

std::optional<Points> Points::plus(Points other) const {
  std::int64_t sum = 0;
  // The builtin returns true when the sum does not fit in 64 bits, without the undefined behaviour
  // of a signed overflow.
  if (__builtin_add_overflow(millionths, other.millionths, &sum)) {
    return std::nullopt;
  }
  return Points(sum);
}

// The order matters: index 0 is the model, and index a after it is the a-th "also:" line of the
// file. The queries are copies, so the list does not depend on the question living on.
std::vector<KeyQuery> Question::accepted() const {
  std::vector<KeyQuery> all{model};
  all.insert(all.end(), alternatives.begin(), alternatives.end());
  return all;
}

std::string Points::text() const {
  std::string text = std::to_string(millionths / UNIT);
  // Adding UNIT keeps the zeros that lead the fraction: for 1,050,000 the remainder 50,000 becomes
  // "1050000", without its first digit "050000", and without trailing zeros "05", so the text is
  // "1.05". For a whole number find_last_not_of gives npos, npos + 1 is 0, and the whole fraction
  // is erased.
  std::string fraction = std::to_string(UNIT + millionths % UNIT).substr(1);
  fraction.erase(fraction.find_last_not_of('0') + 1);
  return fraction.empty() ? text : text + "." + fraction;
}

bool isPlainName(std::string_view name) {
  if (name.empty() || name.front() == '.' || name.front() == '-') {
    return false;
  }
  // The ranges are spelled out, so the locale has no say, and a byte of a non-ASCII UTF-8 letter
  // is refused, as are spaces and slashes.
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == '@';
  });
}

namespace {

bool isKeyword(std::string_view word) {
  return isOperatorKeyword(word) || isConnectiveKeyword(word) || isComparisonKeyword(word);
}

// Names in the order a person counts them: runs of digits compared as
// numbers, so that q2 comes before q10.
bool naturallyBefore(std::string_view a, std::string_view b) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    // Two runs of digits that meet are compared whole. For "q2" and "q10" the q's match, then "2"
    // is shorter than "10", so q2 comes first.
    if (isDigit(a[i]) && isDigit(b[j])) {
      const std::size_t endA = std::find_if_not(a.begin() + i, a.end(), isDigit) - a.begin();
      const std::size_t endB = std::find_if_not(b.begin() + j, b.end(), isDigit) - b.begin();
      const std::string_view numberA = a.substr(i, endA - i);
      const std::string_view numberB = b.substr(j, endB - j);
      // Leading zeros do not count. A run of zeros alone has no other digit, and min turns that
      // npos into the run's size, leaving an empty view that equals any other zero.
      const std::string_view plainA =
          numberA.substr(std::min(numberA.find_first_not_of('0'), numberA.size()));
      const std::string_view plainB =
          numberB.substr(std::min(numberB.find_first_not_of('0'), numberB.size()));
      // Without leading zeros the longer run is the larger number, and runs of one length compare
      // as text. No run is converted to an integer, so its length has no limit.
      if (plainA.size() != plainB.size()) {
        return plainA.size() < plainB.size();
      }
      if (plainA != plainB) {
        return plainA < plainB;
      }
      i = endA;
      j = endB;
    } else if (a[i] != b[j]) {
      return a[i] < b[j];
    } else {
      ++i;
      ++j;
    }
  }
  // The name with less left comes first: "q" before "q1". When as much is left of both, plain text
  // order breaks the tie, so "q02" comes before "q2" and two different names never count as equal
  // in the sort.
  return a.size() - i < b.size() - j || (a.size() - i == b.size() - j && a < b);
}

// The rules a key file may give once: each a kind of its own, bag and
// ordered one kind (how rows are compared).
enum class RuleKind { Points, Rows, Names, Lenient, Forbid, Require, Operators };

// Reads one key file into `question`: a question's file, its first line the
// model answer, or all.rules, rules alone.
class KeyReader {
 public:
  enum class File { Question, Rules };

  KeyReader(Question& question, File file) : question(question), file(file) {}

  void read(const std::string& text) {
    std::size_t number = 0;
    // The test on number lets an empty file through once, so that an empty question file reaches
    // readModel and its error. A line end at the end of the text starts no further line.
    for (std::size_t start = 0; start < text.size() || number == 0; ++number) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      // Key files are written on any system: CRLF ends a line as LF does.
      const std::string_view line =
          withoutLineEnd(std::string_view(text).substr(start, end + 1 - start));
      start = end + 1;
      if (number == 0 && file == File::Question) {
        readModel(line);
      } else {
        readRule(trim(line), number + 1);
      }
    }
  }

  // The kinds of rule the file gave.
  std::set<RuleKind> given() const {
    std::set<RuleKind> kinds;
    for (const auto& [kind, where] : lines) {
      kinds.insert(kind);
    }
    return kinds;
  }

 private:
  std::string where(std::size_t line) const {
    return question.fileName + (line > 0 ? ", line " + std::to_string(line) : "") + ": ";
  }

  void readModel(std::string_view line) {
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    // The mark goes before the test for emptiness, so a file that holds nothing else still counts
    // as having no model answer. The model is then stored untrimmed; trim serves the test alone.
    if (line.starts_with(BYTE_ORDER_MARK)) {
      line.remove_prefix(BYTE_ORDER_MARK.size());
    }
    if (trim(line).empty()) {
      throw Error(where(1) + "the first line must be the model answer, a query");
    }
    question.model = {std::string(line), 1};
  }

  // Notes that `rule`, of `kind`, stands on `line`: an Error when its kind
  // was given before, since which one counts would be a guess.
  void note(RuleKind kind, std::string_view rule, std::size_t line) {
    // try_emplace leaves an existing entry alone, so on a repeat `earlier` is the first line that
    // gave the kind. Only Rows is noted under more than one word, which is why a differing word
    // must mean bag beside ordered.
    const auto [earlier, first] = lines.try_emplace(kind, Given{line, std::string(rule)});
    if (first) {
      return;
    }
    if (earlier->second.rule != rule) {
      throw Error(where(line) + "bag and ordered compare rows in two ways: keep one of them");
    }
    throw Error(where(line) + quote(rule) + " is given on line " +
                std::to_string(earlier->second.line) + " too: keep one of them");
  }

  void readRule(std::string_view rule, std::size_t line) {
    if (rule.empty() || rule.starts_with('#')) {
      return;
    }
    // Only the first colon divides the line, so a query after "also:" may hold colons of its own.
    // A word rule written with a colon, such as "bag:", matches no branch and ends in the last
    // error, as does "also:" with nothing after it.
    const std::size_t colon = rule.find(':');
    const std::string_view name = trim(rule.substr(0, colon));
    const std::string_view value =
        colon == std::string_view::npos ? std::string_view() : trim(rule.substr(colon + 1));
    if (colon == std::string_view::npos &&
        (rule == "bag" || rule == "ordered" || rule == "names" || rule == "lenient")) {
      readWord(rule, line);
    } else if (name == "also" && colon != std::string_view::npos && !value.empty()) {
      if (file == File::Rules) {
        throw Error(where(line) +
                    "also: gives another answer to one question: it belongs in that question's "
                    "file, not in all.rules");
      }
      question.alternatives.push_back({std::string(value), line});
    } else if ((name == "forbid" || name == "require") && colon != std::string_view::npos) {
      note(name == "forbid" ? RuleKind::Forbid : RuleKind::Require, name, line);
      readKeywords(value, line, name == "forbid" ? question.forbidden : question.required);
    } else if (name == "operators" && colon != std::string_view::npos) {
      note(RuleKind::Operators, "operators:", line);
      std::variant<OperatorSet, std::string> set = operatorSetNamed(value);
      if (const std::string* problem = std::get_if<std::string>(&set)) {
        // The message of operatorSetNamed is cut to begin at " takes" and put behind this rule's
        // own name. That wording is relied on: were it absent, substr would get npos and throw
        // std::out_of_range in place of the Error.
        throw Error(where(line) + "operators:" + problem->substr(problem->find(" takes")));
      }
      question.operators = std::get<OperatorSet>(std::move(set));
    } else if (name == "points" && colon != std::string_view::npos) {
      note(RuleKind::Points, "points:", line);
      const std::optional<Points> points = Points::read(value);
      if (!points) {
        throw Error(where(line) + "points: takes a number, such as 2 or 0.5 (found " +
                    quote(value) + ")");
      }
      question.points = *points;
    } else {
      throw Error(where(line) + quote(rule) +
                  " is no rule; a rule is also: QUERY, forbid: KEYWORD ..., require: KEYWORD "
                  "..., operators: LIST, points: N, bag, ordered, names or lenient, and a line "
                  "beginning with # is a comment");
    }
  }

  void readWord(std::string_view rule, std::size_t line) {
    if (rule == "bag" || rule == "ordered") {
      note(RuleKind::Rows, rule, line);
      question.matching.rows = rule == "bag" ? Matching::Rows::AsBags : Matching::Rows::InOrder;
    } else if (rule == "names") {
      note(RuleKind::Names, rule, line);
      question.matching.names = true;
    } else {
      note(RuleKind::Lenient, rule, line);
      question.lenient = true;
    }
  }

  void readKeywords(std::string_view list, std::size_t line, std::vector<std::string>& into) {
    std::size_t count = 0;
    for (std::size_t start = 0; start < list.size();) {
      const std::size_t end = std::min(list.find_first_of(" ,\t", start), list.size());
      const std::string_view word = list.substr(start, end - start);
      start = end + 1;
      // Separators that follow one another leave empty words between them: "product, join" has one
      // between the comma and the space. A value of separators alone thus counts no keyword and is
      // refused below.
      if (word.empty()) {
        continue;
      }
      if (!isKeyword(word)) {
        throw Error(where(line) + quote(word) +
                    " is no keyword of the query language: an operator (select, project, "
                    "rename, union, minus, product, join, intersect, divide), a connective "
                    "(AND, OR, NOT) or a comparison (EQ, NEQ, LT, LTE, GT, GTE)");
      }
      into.emplace_back(word);
      ++count;
    }
    if (count == 0) {
      throw Error(where(line) + "name the keywords after the colon, such as: forbid: product");
    }
  }

  // Where a kind of rule was given, and as which word.
  struct Given {
    std::size_t line;
    std::string rule;
  };

  // Filled in place, so the question must outlive the reader and must not move while it reads.
  Question& question;
  File file;
  std::map<RuleKind, Given> lines;
};

// `question` with the rules of all.rules whose kind it gives none of.
void applyRules(Question& question, const std::set<RuleKind>& own, const Question& rules,
                const std::set<RuleKind>& ofRules) {
  // What was given decides, not the value: a question that says "points: 1" keeps it against
  // "points: 2" in all.rules, though 1 is also the default. A kind is replaced whole, never
  // merged, so a question's own "forbid: join" drops the "forbid: product" of all.rules. Rows and
  // names are separate kinds, so a question that gives "names" still inherits "ordered".
  const auto inherits = [&](RuleKind kind) {
    return ofRules.contains(kind) && !own.contains(kind);
  };
  if (inherits(RuleKind::Points)) {
    question.points = rules.points;
  }
  if (inherits(RuleKind::Rows)) {
    question.matching.rows = rules.matching.rows;
  }
  if (inherits(RuleKind::Names)) {
    question.matching.names = rules.matching.names;
  }
  if (inherits(RuleKind::Lenient)) {
    question.lenient = rules.lenient;
  }
  if (inherits(RuleKind::Forbid)) {
    question.forbidden = rules.forbidden;
  }
  if (inherits(RuleKind::Require)) {
    question.required = rules.required;
  }
  if (inherits(RuleKind::Operators)) {
    question.operators = rules.operators;
  }
}

// The sum of the questions' points: the most any student can have.
void checkTotal(const std::vector<Question>& questions) {
  Points total;
  for (const Question& question : questions) {
    const std::optional<Points> sum = total.plus(question.points);
    if (!sum) {
      throw Error(
          "the questions' points add up to more than a total can hold: give each question "
          "fewer points");
    }
    total = *sum;
  }
}

}  // namespace

Key readKey(const std::string& folder) {
  Key key;
  // given[q] belongs to key.questions[q]; the two grow together in the loop below.
  std::vector<std::set<RuleKind>> given;
  Question rules;
  rules.fileName = ALL_RULES;
  std::set<RuleKind> ofRules;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) {
    throw Error("cannot read the key folder " + quote(folder) + ": " + error.message());
  }
  for (const fs::directory_entry& entry : entries) {
    const std::string fileName = entry.path().filename().string();
    if (fileName == ALL_RULES && entry.is_regular_file(error)) {
      KeyReader reader(rules, KeyReader::File::Rules);
      reader.read(readFile(entry.path().string(), "key file"));
      ofRules = reader.given();
      continue;
    }
    // A directory named like a question, or a file whose type cannot be read, lands here too and
    // is listed among the others unless its name begins with a dot.
    if (!fileName.ends_with(".ra") || !entry.is_regular_file(error)) {
      if (!fileName.starts_with('.')) {
        key.others.push_back(fileName);
      }
      continue;
    }
    // This reference holds only until the next emplace_back, which may move the questions; the
    // reader that uses it ends with this round of the loop.
    Question& question = key.questions.emplace_back();
    question.fileName = fileName;
    question.name = fileName.substr(0, fileName.size() - 3);
    if (!isPlainName(question.name)) {
      throw Error("the key file " + quote(fileName) +
                  " names no question that a report can show: rename it with letters, digits, "
                  "_, -, . and @ alone");
    }
    KeyReader reader(question, KeyReader::File::Question);
    reader.read(readFile(entry.path().string(), "key file"));
    given.push_back(reader.given());
  }
  if (key.questions.empty()) {
    throw Error("the key folder " + quote(folder) +
                " holds no question: a file NAME.ra whose first line is the model answer");
  }
  // A directory is listed in no set order, so all.rules may turn up after questions it applies to;
  // hence this second pass. It must come before the sort, which reorders the questions but not
  // `given`, and before checkTotal, since points may be inherited.
  for (std::size_t q = 0; q < key.questions.size(); ++q) {
    applyRules(key.questions[q], given[q], rules, ofRules);
  }
  checkTotal(key.questions);
  std::sort(key.questions.begin(), key.questions.end(),
            [](const Question& a, const Question& b) { return naturallyBefore(a.name, b.name); });
  std::sort(key.others.begin(), key.others.end(), naturallyBefore);
  return key;
}

}  // namespace raeval
