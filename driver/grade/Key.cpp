/*
 * Turns a folder of key files into the sorted list of questions that grading works from. readKey
 * makes a Question for each regular file ending in .ra and has a KeyReader fill it in, the first
 * line as the model answer and the others as rules. A line that is no rule ends the reading with
 * an Error naming the file and the line, so that a misspelt rule cannot go unnoticed. Points are
 * held as whole millionths, so a decimal such as 0.1 is kept exactly.
 */
#include "driver/grade/Key.h"

#include <algorithm>
#include <filesystem>

#include "conditions/Comparison.h"
#include "conditions/Condition.h"
#include "driver/Create.h"
#include "store/files/Files.h"
#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"
#include "store/table/Text.h"

namespace raeval {

namespace fs = std::filesystem;

std::optional<Points> Points::read(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  // Refuses signs, exponents and blanks, and wants digits on both sides of a point: "0.5" is read,
  // ".5" and "2." are not. Nine digits at most keep the multiplication below well within 64 bits.
  if (whole.empty() || whole.size() > 9 || !digits(whole) || fraction.size() > 6 ||
      !digits(fraction) || (point != std::string_view::npos && fraction.empty())) {
    return std::nullopt;
  }
  std::int64_t millionths = std::stoll(std::string(whole)) * UNIT;
  std::int64_t scale = UNIT / 10;
  // Each digit counts a tenth of the one before. "2.05" starts at 2000000, adds 0 times 100000,
  // then 5 times 10000, and ends at 2050000.
  for (const char digit : fraction) {
    millionths += (digit - '0') * scale;
    scale /= 10;
  }
  return Points(millionths);
}

std::string Points::text() const {
  std::string text = std::to_string(millionths / UNIT);
  // Adding UNIT keeps the zeros at the front of the fraction: for 2050000 it prints 1050000, and
  // without the first digit that is "050000".
  std::string fraction = std::to_string(UNIT + millionths % UNIT).substr(1);
  // Drops the zeros at the end, "050000" becoming "05". If there are only zeros, the search
  // returns npos, and npos + 1 wraps round to 0, so the whole fraction is erased and no point is
  // written.
  fraction.erase(fraction.find_last_not_of('0') + 1);
  return fraction.empty() ? text : text + "." + fraction;
}

bool isPlainName(std::string_view name) {
  // With no leading dot and no slash among the characters below, a name cannot be ".." or reach
  // into another folder; writeFeedback builds paths from question names and relies on this.
  if (name.empty() || name.front() == '.' || name.front() == '-') {
    return false;
  }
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
    if (isDigit(a[i]) && isDigit(b[j])) {
      const std::size_t endA = std::find_if_not(a.begin() + i, a.end(), isDigit) - a.begin();
      const std::size_t endB = std::find_if_not(b.begin() + j, b.end(), isDigit) - b.begin();
      const std::string_view numberA = a.substr(i, endA - i);
      const std::string_view numberB = b.substr(j, endB - j);
      // Without its leading zeros, the longer number is the greater, and numbers of equal length
      // compare as text. Nothing is converted, so a long run of digits cannot overflow. For q2 and
      // q10 the lengths are 1 and 2, so q2 comes first. A run of zeros alone becomes empty, which
      // is what the min is for.
      const std::string_view plainA =
          numberA.substr(std::min(numberA.find_first_not_of('0'), numberA.size()));
      const std::string_view plainB =
          numberB.substr(std::min(numberB.find_first_not_of('0'), numberB.size()));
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
  // At least one name is used up here, and the one with less left comes first. If both are, as
  // with q01 and q1, plain text order decides and puts q01 first, so that different names do not
  // tie.
  return a.size() - i < b.size() - j || (a.size() - i == b.size() - j && a < b);
}

// Reads one key file's rules into `question`.
class KeyReader {
 public:
  explicit KeyReader(Question& question) : question(question) {}

  void read(const std::string& text) {
    std::size_t number = 0;
    // The test for number 0 makes the loop run once even on an empty file, which then gets
    // readModel's message about the first line.
    for (std::size_t start = 0; start < text.size() || number == 0; ++number) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      std::string_view line = withoutLineEnd(std::string_view(text).substr(start, end - start));
      start = end + 1;
      if (number == 0) {
        readModel(line);
      } else {
        readRule(trim(line), number + 1);
      }
    }
    // Tested after the last line, so that the clash is found whichever of the two rules comes
    // first. It belongs to no single line, hence where(0), which names the file alone.
    if (bag && question.matching.rows == Matching::Rows::InOrder) {
      throw Error(where(0) + "bag and ordered compare rows in two ways: keep one of them");
    }
    if (bag) {
      question.matching.rows = Matching::Rows::AsBags;
    }
  }

 private:
  std::string where(std::size_t line) const {
    return question.fileName + (line > 0 ? ", line " + std::to_string(line) : "") + ": ";
  }

  void readModel(std::string_view line) {
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    // An editor may put this mark at the start of a UTF-8 file; left in, it would become part of
    // the query.
    if (line.starts_with(BYTE_ORDER_MARK)) {
      line.remove_prefix(BYTE_ORDER_MARK.size());
    }
    if (trim(line).empty()) {
      throw Error(where(1) + "the first line must be the model answer, a query");
    }
    // Kept as written, blanks at its ends included: only the test for an empty line trims.
    question.model = line;
  }

  void readRule(std::string_view rule, std::size_t line) {
    if (rule.empty() || rule.starts_with('#')) {
      return;
    }
    // Without a colon, substr(0, npos) makes the whole rule the name. The tests on colon below
    // therefore matter: "also" without one is no rule, and neither is "bag:" with one. Only the
    // first colon splits, so a value may hold more of them.
    const std::size_t colon = rule.find(':');
    const std::string_view name = trim(rule.substr(0, colon));
    const std::string_view value =
        colon == std::string_view::npos ? std::string_view() : trim(rule.substr(colon + 1));
    if (colon == std::string_view::npos &&
        (rule == "bag" || rule == "ordered" || rule == "names")) {
      bag = bag || rule == "bag";
      if (rule == "ordered") {
        question.matching.rows = Matching::Rows::InOrder;
      }
      question.matching.names = question.matching.names || rule == "names";
    } else if (name == "also" && colon != std::string_view::npos && !value.empty()) {
      question.alternatives.emplace_back(value);
    } else if ((name == "forbid" || name == "require") && colon != std::string_view::npos) {
      readKeywords(value, line, name == "forbid" ? question.forbidden : question.required);
    } else if (name == "points" && colon != std::string_view::npos) {
      const std::optional<Points> points = Points::read(value);
      if (!points) {
        throw Error(where(line) + "points: takes a number, such as 2 or 0.5 (found " +
                    quote(value) + ")");
      }
      // A later points: line replaces an earlier one, whereas also:, forbid: and require: add to
      // what is there.
      question.points = *points;
    } else {
      throw Error(where(line) + quote(rule) +
                  " is no rule; a rule is also: QUERY, forbid: KEYWORD ..., require: KEYWORD "
                  "..., points: N, bag, ordered or names, and a line beginning with # is a "
                  "comment");
    }
  }

  void readKeywords(std::string_view list, std::size_t line, std::vector<std::string>& into) {
    std::size_t count = 0;
    for (std::size_t start = 0; start < list.size();) {
      // Blanks, tabs and commas all end a word. In "product, union" the comma ends the first word,
      // and the blank after it gives an empty word, which is skipped.
      const std::size_t end = std::min(list.find_first_of(" ,\t", start), list.size());
      const std::string_view word = list.substr(start, end - start);
      start = end + 1;
      if (word.empty()) {
        continue;
      }
      if (!isKeyword(word)) {
        throw Error(where(line) + quote(word) +
                    " is no keyword of the query language: an operator (select, project, "
                    "rename, union, minus, product), a connective (AND, OR, NOT) or a "
                    "comparison (EQ, NEQ, LT, LTE, GT, GTE)");
      }
      into.emplace_back(word);
      ++count;
    }
    // Counts words, so a list of nothing but commas is refused just like an empty one.
    if (count == 0) {
      throw Error(where(line) + "name the keywords after the colon, such as: forbid: product");
    }
  }

  Question& question;
  bool bag = false;
};

}  // namespace

std::vector<Question> readKey(const std::string& folder) {
  std::vector<Question> questions;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) {
    throw Error("cannot read the key folder " + quote(folder) + ": " + error.message());
  }
  for (const fs::directory_entry& entry : entries) {
    const std::string fileName = entry.path().filename().string();
    // Anything else in the folder is passed over without a message.
    if (!fileName.ends_with(".ra") || !entry.is_regular_file(error)) {
      continue;
    }
    Question question;
    // Has to be set before the KeyReader runs, which puts it into its messages.
    question.fileName = fileName;
    // Takes off the 3 characters of ".ra". A file called just ".ra" leaves an empty name, which
    // isPlainName refuses.
    question.name = fileName.substr(0, fileName.size() - 3);
    if (!isPlainName(question.name)) {
      throw Error("the key file " + quote(fileName) +
                  " names no question that a report can show: rename it with letters, digits, "
                  "_, -, . and @ alone");
    }
    KeyReader(question).read(readFile(entry.path().string(), "key file"));
    questions.push_back(std::move(question));
  }
  if (questions.empty()) {
    throw Error("the key folder " + quote(folder) +
                " holds no question: a file NAME.ra whose first line is the model answer");
  }
  // A directory is listed in no set order. The sorted position becomes the question's index in
  // answers and grades, so the sorting has to be done before anything uses the list.
  std::sort(questions.begin(), questions.end(),
            [](const Question& a, const Question& b) { return naturallyBefore(a.name, b.name); });
  return questions;
}

}  // namespace raeval
