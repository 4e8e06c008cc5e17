/*
 * Decides the grade of one answer, and turns grades into text and back. Course::evaluateAccepted
 * has to run first: it keeps the result of each accepted answer on each database, and gradeAnswer
 * compares against these instead of evaluating the key again, save when it writes feedback. An
 * answer passes through a check of the query, the keyword rules, an evaluation on each database
 * and the comparison, and the first stage it fails decides its status. Grading only reads the
 * Course, so one Course serves all the answers.
 */
#include "driver/grade/Grading.h"

#include <algorithm>
#include <array>
#include <optional>

#include "driver/diff/Compare.h"
#include "driver/diff/Counterexample.h"
#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"

namespace raeval {

// The names stand in the order of Status, whose value is the index: Limit is 3 and gives "limit".
// A status added to the enum needs its name at the same place here.
std::string_view statusName(Status status) {
  constexpr std::array<std::string_view, 6> NAMES{"missing", "error", "forbidden",
                                                  "limit",   "wrong", "ok"};
  return NAMES[static_cast<std::size_t>(status)];
}

// Puts the length of the detail before it, so that detail and feedback can follow each other
// unmarked and may hold spaces and line ends. Status Limit with detail "slow" and feedback "tip"
// becomes "3 4 slowtip".
std::string Grade::serialized() const {
  return std::to_string(static_cast<int>(status)) + " " + std::to_string(detail.size()) + " " +
         detail + feedback;
}

// Expects text written by serialized. In "3 4 slowtip" the spaces are at 1 and 3, so the status is
// 3 and the length 4; the detail runs from 4 to 7 and the feedback starts at 8. Only the first two
// spaces separate anything.
Grade Grade::deserialized(const std::string& text) {
  Grade grade;
  const std::size_t first = text.find(' ');
  const std::size_t second = text.find(' ', first + 1);
  grade.status = static_cast<Status>(std::stoi(text.substr(0, first)));
  const std::size_t length = std::stoul(text.substr(first + 1, second - first - 1));
  grade.detail = text.substr(second + 1, length);
  grade.feedback = text.substr(second + 1 + length);
  return grade;
}

void Course::evaluateAccepted() {
  accepted.clear();
  accepted.resize(questions.size());
  for (std::size_t q = 0; q < questions.size(); ++q) {
    const Question& question = questions[q];
    // The model goes first, so the front of accepted[q][d] is its result, the one gradeAnswer
    // describes a wrong answer against.
    std::vector<std::string> answers{question.model};
    answers.insert(answers.end(), question.alternatives.begin(), question.alternatives.end());
    for (const GradingDatabase& database : databases) {
      std::vector<Relation>& results = accepted[q].emplace_back();
      for (const std::string& answer : answers) {
        Evaluation evaluation = database.engine.evaluate(answer, options);
        if (evaluation.failure) {
          const std::string what =
              answer == question.model ? "the model answer" : "an also: answer";
          throw Error(question.fileName + ": " + what + " fails on " + database.label + ": " +
                      evaluation.failure->message);
        }
        results.push_back(*std::move(evaluation.result));
      }
    }
  }
}

namespace {

// An answer that cannot be graded further, with what to hand back.
Grade failed(Status status, std::string detail, std::string feedback) {
  return {status, std::move(detail), std::move(feedback)};
}

// Why the answer is forbidden: a forbidden keyword it uses, or a required
// one it lacks; nothing when it is neither.
std::optional<std::string> forbiddenBy(const Question& question,
                                       const std::set<std::string>& keywords) {
  // Forbidden keywords come before required ones, both in the order of the key file. The first one
  // at fault is told and the rest are not, even if the answer breaks several rules.
  for (const std::string& keyword : question.forbidden) {
    if (keywords.contains(keyword)) {
      return "uses " + keyword + ", which this question forbids";
    }
  }
  for (const std::string& keyword : question.required) {
    if (!keywords.contains(keyword)) {
      return "does not use " + keyword + ", which this question requires";
    }
  }
  return std::nullopt;
}

// The line that tells how a wrong answer differs from the model.
std::string howItDiffers(const Difference& difference, const Relation& model,
                         const Relation& answer, const std::string& database) {
  // Where the columns differ, they alone are told and the rows are not counted.
  if (difference.columns) {
    return "on " + database + ", its columns are " + definitionsOf(answer.getColumns()) +
           " where the model answer's are " + definitionsOf(model.getColumns());
  }
  return "on " + database + ", " + counted(difference.onlyExpected.size(), "row") +
         " missing and " + std::to_string(difference.onlyActual.size()) + " extra";
}

// What raeval diff would report of the answer against the model on
// `database`, the counterexample included.
std::string diffReport(const Course& course, const Question& question, const std::string& answer,
                       const GradingDatabase& database, const Relation& model,
                       const Evaluation& evaluated, const std::function<void()>& evaluating) {
  const Difference difference = differenceOf(model, *evaluated.result, question.matching);
  std::string report =
      database.label + ": differ\n" + differenceLines(difference, model, *evaluated.result);
  // The model is evaluated a second time because accepted holds only its relation, while
  // namedByEither takes the whole evaluation. That takes time as well, so it is announced like the
  // others.
  evaluating();
  const Evaluation modelEvaluation = database.engine.evaluate(question.model, course.options);
  report += findCounterexample({"the model answer", question.model}, {question.fileName, answer},
                               database.engine, namedByEither(modelEvaluation, evaluated),
                               question.matching, course.options, false, evaluating)
                .report;
  return report;
}

}  // namespace

Grade gradeAnswer(const Course& course, std::size_t q, const std::string& answer,
                  const std::function<void()>& evaluating) {
  const Question& question = course.questions[q];
  // Needs at least one database, as front() on an empty vector is undefined; readRequest turns
  // away a grading without --db.
  const QueryCheck check = course.databases.front().engine.check(answer, course.options.limits);
  if (check.failure) {
    const Status status =
        check.failure->kind == Failure::Kind::Limit ? Status::Limit : Status::Error;
    return failed(status, check.failure->message, describe(check.failure->in(answer), answer));
  }
  if (const std::optional<std::string> why = forbiddenBy(question, check.keywords)) {
    return failed(Status::Forbidden, *why, {});
  }
  // All the databases are evaluated before any failure is judged. If the first gives an evaluation
  // error and the second runs into a limit, the grade is Limit, which a loop that stopped at the
  // first failure would miss.
  std::vector<Evaluation> evaluations;
  for (const GradingDatabase& database : course.databases) {
    evaluating();
    evaluations.push_back(database.engine.evaluate(answer, course.options));
  }
  // A limit is told before any other failure, wherever it came.
  for (const Failure::Kind kind :
       {Failure::Kind::Limit, Failure::Kind::Query, Failure::Kind::Evaluation}) {
    for (std::size_t d = 0; d < evaluations.size(); ++d) {
      const std::optional<Failure>& failure = evaluations[d].failure;
      if (failure && failure->kind == kind) {
        return failed(kind == Failure::Kind::Limit ? Status::Limit : Status::Error,
                      "on " + course.databases[d].label + ": " + failure->message,
                      course.databases[d].label + ":\n" + describe(failure->in(answer), answer));
      }
    }
  }
  // No evaluation failed in one of the ways above, so the results are read without a further test.
  // The index d stands for the same database in evaluations, in accepted[q] and in
  // course.databases.
  for (std::size_t d = 0; d < evaluations.size(); ++d) {
    const std::vector<Relation>& accepted = course.accepted[q][d];
    const Relation& result = *evaluations[d].result;
    // One accepted answer that matches is enough, and it may be a different one on each database.
    if (std::any_of(accepted.begin(), accepted.end(), [&](const Relation& one) {
          return differenceOf(one, result, question.matching).none();
        })) {
      continue;
    }
    const GradingDatabase& database = course.databases[d];
    // Tells the difference from the model even where an also: answer comes closer.
    const std::string detail =
        howItDiffers(differenceOf(accepted.front(), result, question.matching), accepted.front(),
                     result, database.label);
    return failed(Status::Wrong, detail,
                  course.feedback ? diffReport(course, question, answer, database, accepted.front(),
                                               evaluations[d], evaluating)
                                  : std::string());
  }
  return {Status::Ok, {}, {}};
}

}  // namespace raeval
