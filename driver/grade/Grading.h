#pragma once

#include <functional>
#include <string>
#include <vector>

#include "driver/Engine.h"
#include "driver/Run.h"
#include "driver/grade/Key.h"

namespace raeval {

// The status of an answer, in the order they are decided.
enum class Status { Missing, Error, Forbidden, Limit, Wrong, Ok };

// "missing", "error", "forbidden", "limit", "wrong", "ok".
std::string_view statusName(Status status);

// What grading one answer decided: its status, a line that says why (empty
// for ok), and, where asked for, feedback to hand back: what raeval diff
// reports of a wrong answer, or the error.
struct Grade {
  Status status = Status::Missing;
  std::string detail;
  std::string feedback;

  // As a worker passes it back, and read again.
  std::string serialized() const;
  static Grade deserialized(const std::string& text);
};

// A database the answers are graded over, and what reports name it by.
struct GradingDatabase {
  std::string label;
  Engine engine;
  // Whether its name, rows and counterexamples are kept from every report
  // and feedback, so that a teacher can grade over data the class never sees.
  bool hidden = false;
};

// What every answer is graded against, loaded before the workers start so
// that they share it: the questions, the databases, and the results of each
// question's accepted answers (the model, then each "also:") on each
// database.
struct Course {
  std::vector<Question> questions;
  std::vector<GradingDatabase> databases;
  // accepted[q][d][a]: answer a of question q on database d.
  std::vector<std::vector<std::vector<Relation>>> accepted;
  Options options;  // the limits
  bool feedback = false;
  bool warnings = true;      // an answer's warnings go into its detail and feedback
  bool expectedRows = true;  // feedback shows the model answer's rows

  // Evaluates every accepted answer on every database, their warnings told
  // to `warn` under their file, once. An Error naming the key file and the
  // line for one that fails, that gives an unknown comparison, that breaks
  // its question's forbid: or require:, or, unless the question is lenient,
  // that is no relational algebra (see gradeAnswer).
  void evaluateAccepted(const Sink& warn);
};

// Grades `answer` to question `question`: error (it does not parse, names a
// relation none of the databases holds, or gives an unknown comparison),
// forbidden, limit, error (a fatal error while evaluating; or, unless the
// question is lenient, a result that is no relational algebra: a union or
// minus of operands with unlike numbers of columns, or an int column beside
// a char one), wrong (on the first database where it differs from every
// accepted answer) or ok. Its other warnings go into the detail and the
// feedback, whatever the status. `answerFile` is the beginning of the
// answer's file: the answer is its first line, and what the program says
// of a line 1 that is no query (a comment, a query broken over lines, a
// UTF-16 file) reaches the detail. `evaluating` is called as each
// evaluation begins.
Grade gradeAnswer(const Course& course, std::size_t question, const std::string& answerFile,
                  const std::function<void()>& evaluating);

}  // namespace raeval
