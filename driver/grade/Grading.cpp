#include "driver/grade/Grading.h"
#include "driver/Create.h"

#include <algorithm>
#include <array>
#include <optional>

#include "conditions/Comparison.h"
#include "driver/QueryLine.h"
#include "driver/diff/Compare.h"
#include "driver/diff/Counterexample.h"
#include "store/files/Database.h"
#include "store/files/Source.h"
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

namespace {

// Why the answer is forbidden: a forbidden keyword it uses, or a required
// one it lacks; nothing when it is neither.
std::optional<std::string> forbiddenBy(const Question& question,
                                       const std::set<std::string>& keywords) {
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
  if (question.operators) {
    for (const std::string& keyword : keywords) {
      if (isOperatorKeyword(keyword) && !question.operators->words.contains(keyword)) {
        return "uses " + keyword + ", which is not among this question's operators (" +
               question.operators->name + ")";
      }
    }
  }
  return std::nullopt;
}

// The text of the first unknown comparison that `output`, the lines a
// query printed, tells of.
std::string firstUnknownComparison(std::string_view output) {
  const std::size_t open = output.find('"');
  const std::size_t close = output.find("\"\n", open);
  return std::string(output.substr(open + 1, close - open - 1));
}

// What is said of an answer's unknown comparison.
std::string unknownComparison(std::string_view output) {
  const std::string text = firstUnknownComparison(output);
  return "the comparison " + quote(text) +
         " is unknown, and false for every row: " + comparisonInstead(text);
}

// The warning of a result that is no relational algebra, if `evaluation`
// gave one.
const Evaluation::Told* notAlgebra(const Evaluation& evaluation) {
  for (const Evaluation::Told& told : evaluation.told) {
    if (told.kind == WarningKind::IncompatibleColumns) {
      return &told;
    }
  }
  return nullptr;
}

// An accepted answer of the key that no answer could be graded against.
class KeyAnswerError {
 public:
  KeyAnswerError(const Question& question, const KeyQuery& answer)
      : prefix(question.fileName + ", line " + std::to_string(answer.line) + ": " +
               (answer.line == 1 ? "the model answer" : "the also: answer")) {}
  Error operator()(const std::string& what) const { return Error(prefix + " " + what); }

 private:
  std::string prefix;
};

// What parsing alone tells of an accepted answer: an unknown comparison, or
// a keyword its own rules forbid.
void checkAccepted(const Question& question, const KeyQuery& answer, const Engine& engine,
                   const Limits& limits) {
  const KeyAnswerError error(question, answer);
  const QueryCheck check = engine.check(answer.text, limits);
  if (!check.output.empty()) {
    throw error(
        "has an unknown comparison, so every answer would be graded against a false "
        "condition: " +
        unknownComparison(check.output));
  }
  if (const std::optional<std::string> why = forbiddenBy(question, check.keywords)) {
    throw error(*why +
                ", so an answer written like it would be forbidden: mend the answer "
                "or the rule");
  }
}

}  // namespace

void Course::evaluateAccepted(const Sink& warn) {
  accepted.clear();
  accepted.resize(questions.size());
  for (std::size_t q = 0; q < questions.size(); ++q) {
    const Question& question = questions[q];
    const std::vector<KeyQuery> answers = question.accepted();
    for (const KeyQuery& answer : answers) {
      checkAccepted(question, answer, databases.front().engine, options.limits);
    }
    std::set<std::string> told;
    std::string warnings;
    for (const GradingDatabase& database : databases) {
      std::vector<Relation>& results = accepted[q].emplace_back();
      for (const KeyQuery& answer : answers) {
        Evaluation evaluation = database.engine.evaluate(answer.text, options);
        if (evaluation.failure) {
          throw KeyAnswerError(
              question, answer)("fails on " + database.label + ": " + evaluation.failure->message);
        }
        if (const Evaluation::Told* wrong = notAlgebra(evaluation); wrong && !question.lenient) {
          throw KeyAnswerError(question, answer)(
              "is no relational algebra: " + wrong->message +
              "; mend it, or let the question grade such answers by their rows with the rule "
              "lenient");
        }
        for (const Evaluation::Told& warning : evaluation.told) {
          if (told.insert(warning.text).second) {
            warnings += warning.text;
          }
        }
        results.push_back(*std::move(evaluation.result));
      }
    }
    if (!warnings.empty()) {
      warn("raeval: " + question.fileName + ":\n" + warnings);
    }
  }
}

namespace {

// An answer that cannot be graded further, with what to hand back.
Grade failed(Status status, std::string detail, std::string feedback) {
  return {status, std::move(detail), std::move(feedback)};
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
std::string diffReport(const Course& course, const Question& question, std::string_view answer,
                       const GradingDatabase& database, const Relation& model,
                       const Evaluation& evaluated, const std::function<void()>& evaluating) {
  Difference difference = differenceOf(model, *evaluated.result, question.matching);
  std::string report = differHeading(database.label, "the model answer", question.fileName);
  if (!course.expectedRows && !difference.columns) {
    // How many of the model's rows are missing, not which.
    report += "- " + counted(difference.onlyExpected.size(), "row") + " of the model answer\n";
    difference.onlyExpected.clear();
  }
  report += differenceLines(difference, model, *evaluated.result);
  evaluating();
  const Evaluation modelEvaluation = database.engine.evaluate(question.model.text, course.options);
  report += findCounterexample({"the model answer", question.model.text, course.expectedRows},
                               {question.fileName, std::string(answer)}, database.engine,
                               namedByEither(modelEvaluation, evaluated), question.matching,
                               course.options, false, evaluating)
                .report;
  return report;
}

}  // namespace

namespace {

// The warnings of an answer's evaluations, each once, but for one that
// makes it no algebra: told in a detail, and in feedback.
struct AnswerWarnings {
  std::string detail;
  std::string feedback;

  AnswerWarnings() = default;
  AnswerWarnings(const Course& course, const std::vector<Evaluation>& evaluations, bool lenient) {
    std::set<std::string> told;
    for (std::size_t d = 0; d < evaluations.size(); ++d) {
      // A warning may quote a hidden database's data.
      if (course.databases[d].hidden) {
        continue;
      }
      for (const Evaluation::Told& warning : evaluations[d].told) {
        if ((warning.kind == WarningKind::IncompatibleColumns && !lenient) ||
            !told.insert(warning.text).second) {
          continue;
        }
        detail += (detail.empty() ? "warning: " : "; warning: ") + warning.message;
        feedback += warning.text;
      }
    }
  }

  // Warnings about the answer's file rather than its query (line 2 a query
  // too), told first.
  void addAbout(const Database& file, std::string_view answer) {
    Warnings about;
    warnAboutSecondLine(file, about);
    for (const Warning& warning : about.all()) {
      detail = "warning: " + warning.message + (detail.empty() ? "" : "; " + detail);
      feedback = describe(warning, answer) + feedback;
    }
  }

  // `grade` with the warnings told after what it says.
  Grade added(Grade grade) const {
    if (!detail.empty()) {
      grade.detail += (grade.detail.empty() ? "" : "; ") + detail;
      grade.feedback += (grade.feedback.empty() ? "" : "\n") + feedback;
    }
    return grade;
  }
};

// An error's message, and what in its place the eye cannot see: the detail
// of a report has no caret under the query to show it.
std::string detailOf(const Error& error) {
  const std::string unseen = error.where() ? unseenCharacters(*error.where()) : "";
  return std::string(error.what()) +
         (unseen.empty() ? "" : "; " + quote(*error.where()) + " holds " + unseen);
}

// What reports call a database: a hidden one is not named.
std::string shownLabel(const GradingDatabase& database) {
  return database.hidden ? "a hidden database" : database.label;
}

// The failure that decides an answer's grade, if any: a limit before any
// other, wherever it came; then, unless the question is lenient, a result
// that is no algebra.
std::optional<Grade> failureOf(const Course& course, const Question& question,
                               std::string_view answer,
                               const std::vector<Evaluation>& evaluations) {
  for (const Failure::Kind kind :
       {Failure::Kind::Limit, Failure::Kind::Query, Failure::Kind::Evaluation}) {
    for (std::size_t d = 0; d < evaluations.size(); ++d) {
      const std::optional<Failure>& failure = evaluations[d].failure;
      if (failure && failure->kind == kind) {
        const std::string label = shownLabel(course.databases[d]);
        const Error error = failure->in(answer);
        return failed(kind == Failure::Kind::Limit ? Status::Limit : Status::Error,
                      "on " + label + ": " + detailOf(error),
                      label + ":\n" + describe(error, answer));
      }
    }
  }
  for (const Evaluation& evaluation : evaluations) {
    if (const Evaluation::Told* wrong = notAlgebra(evaluation); wrong && !question.lenient) {
      return failed(Status::Error, "not relational algebra: " + wrong->message, wrong->text);
    }
  }
  return std::nullopt;
}

}  // namespace

Grade gradeAnswer(const Course& course, std::size_t q, const std::string& answerFile,
                  const std::function<void()>& evaluating) {
  const Question& question = course.questions[q];
  TextSource source(answerFile);
  Warnings unused;  // only lines 1 and 2 are read
  const Database file(source, unused);
  // A view into the file's text, so that an error about line 1 as a whole
  // (a comment) points into it as well as one about a piece of the query.
  const std::string_view answer = file.getQueryLine();
  const QueryCheck check = course.databases.front().engine.check(answer, course.options.limits);
  if (check.failure) {
    const Status status =
        check.failure->kind == Failure::Kind::Limit ? Status::Limit : Status::Error;
    // What the program says of line 1 as a whole: a comment, a query broken
    // over lines, a UTF-16 file.
    const Error error = causeOf(check.failure->in(answer), file, "answer file");
    return failed(status, detailOf(error), describe(error, answer));
  }
  if (!check.output.empty()) {
    return failed(Status::Error, unknownComparison(check.output),
                  check.output + comparisonInstead(firstUnknownComparison(check.output)) + "\n");
  }
  if (const std::optional<std::string> why = forbiddenBy(question, check.keywords)) {
    return failed(Status::Forbidden, *why, {});
  }
  std::vector<Evaluation> evaluations;
  for (const GradingDatabase& database : course.databases) {
    evaluating();
    evaluations.push_back(database.engine.evaluate(answer, course.options));
  }
  if (std::optional<Grade> failure = failureOf(course, question, answer, evaluations)) {
    return *std::move(failure);
  }
  AnswerWarnings warnings =
      course.warnings ? AnswerWarnings(course, evaluations, question.lenient) : AnswerWarnings();
  if (course.warnings) {
    warnings.addAbout(file, answer);
  }
  for (std::size_t d = 0; d < evaluations.size(); ++d) {
    const std::vector<Relation>& accepted = course.accepted[q][d];
    const Relation& result = *evaluations[d].result;
    if (std::any_of(accepted.begin(), accepted.end(), [&](const Relation& one) {
          return differenceOf(one, result, question.matching).none();
        })) {
      continue;
    }
    const GradingDatabase& database = course.databases[d];
    if (database.hidden) {
      const std::string detail = "on a hidden database, it differs from every accepted answer";
      return warnings.added(failed(Status::Wrong, detail, {}));
    }
    const std::string detail =
        howItDiffers(differenceOf(accepted.front(), result, question.matching), accepted.front(),
                     result, database.label);
    return warnings.added(failed(Status::Wrong, detail,
                                 course.feedback
                                     ? diffReport(course, question, answer, database,
                                                  accepted.front(), evaluations[d], evaluating)
                                     : std::string()));
  }
  return warnings.added({Status::Ok, {}, {}});
}

}  // namespace raeval
