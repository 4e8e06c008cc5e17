#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/Create.h"
#include "driver/diff/Compare.h"

namespace raeval {

// Points, exact to the millionth, so that totals add up as written.
class Points {
 public:
  Points() = default;
  static Points whole(std::int64_t count) { return Points(count * UNIT); }
  // "2", "0.5", "1.25": digits, and at most six after a point; none for
  // anything else.
  static std::optional<Points> read(std::string_view text);

  // As read: "2", "0.5", "1.25".
  std::string text() const;
  // Sums of a key's points, which readKey holds to what a total can be, so
  // that no sum of them can overflow.
  Points operator+(Points other) const { return Points(millionths + other.millionths); }
  // The sum, none when it cannot be held.
  std::optional<Points> plus(Points other) const;
  bool operator==(const Points&) const = default;

 private:
  static constexpr std::int64_t UNIT = 1'000'000;
  explicit Points(std::int64_t millionths) : millionths(millionths) {}
  std::int64_t millionths = 0;
};

// A query of a key file, and the line it stands on, counted from 1.
struct KeyQuery {
  std::string text;
  std::size_t line = 1;
};

// A question of the key: a file NAME.ra, its first line the model query,
// further lines its rules.
struct Question {
  std::string name;                      // the file's name without ".ra"
  std::string fileName;                  // NAME.ra, as answers are named too
  KeyQuery model;                        // line 1
  std::vector<KeyQuery> alternatives;    // "also: QUERY"
  std::vector<std::string> forbidden;    // "forbid: KEYWORD ..."
  std::vector<std::string> required;     // "require: KEYWORD ..."
  std::optional<OperatorSet> operators;  // "operators: LIST", as --operators reads it
  Points points = Points::whole(1);      // "points: N"
  Matching matching;                     // "bag", "ordered", "names"
  bool lenient = false;                  // "lenient": answers that are no algebra graded by rows

  // The model, then each "also:" answer.
  std::vector<KeyQuery> accepted() const;
};

// The file of a key folder that holds rules for every question.
inline constexpr std::string_view ALL_RULES = "all.rules";

// The key folder read.
struct Key {
  // Every file whose name ends in ".ra", in the order of their names
  // (numbers in them compared as numbers: q2 before q10), with the rules of
  // all.rules where a question gives none of their kind.
  std::vector<Question> questions;
  // The other files of the folder, which are no question: a teacher who
  // named one q2.txt is to be told it is not graded. Hidden files aside.
  std::vector<std::string> others;
};

// Reads the key folder. An Error naming the file and the line for a line
// that is no rule, a rule given twice, a keyword that is none of the
// language's, or points that are no number; for a folder that holds no
// question; and for points that add up to more than a total can hold.
Key readKey(const std::string& folder);

// Whether `name` may name a student or a question in the files graders
// write: letters, digits, "_", "-", "." and "@", not begun with "." or "-".
bool isPlainName(std::string_view name);

}  // namespace raeval
