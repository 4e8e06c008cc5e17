#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  Points operator+(Points other) const { return Points(millionths + other.millionths); }
  bool operator==(const Points&) const = default;

 private:
  static constexpr std::int64_t UNIT = 1'000'000;
  explicit Points(std::int64_t millionths) : millionths(millionths) {}
  std::int64_t millionths = 0;
};

// A question of the key: a file NAME.ra, its first line the model query,
// further lines its rules.
struct Question {
  std::string name;                       // the file's name without ".ra"
  std::string fileName;                   // NAME.ra, as answers are named too
  std::string model;                      // line 1
  std::vector<std::string> alternatives;  // "also: QUERY"
  std::vector<std::string> forbidden;     // "forbid: KEYWORD ..."
  std::vector<std::string> required;      // "require: KEYWORD ..."
  Points points = Points::whole(1);       // "points: N"
  Matching matching;                      // "bag", "ordered", "names"
};

// The questions of the key folder, every file whose name ends in ".ra", in
// the order of their names (numbers in them compared as numbers: q2 before
// q10). An Error naming the file and the line for a line that is no rule,
// a keyword that is none of the language's, or points that are no number;
// and for a folder that holds no question.
std::vector<Question> readKey(const std::string& folder);

// Whether `name` may name a student or a question in the files graders
// write: letters, digits, "_", "-", "." and "@", not begun with "." or "-".
bool isPlainName(std::string_view name);

}  // namespace raeval
