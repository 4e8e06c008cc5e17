#include "driver/grade/GradeCommand.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "driver/Arguments.h"
#include "driver/grade/Grading.h"
#include "driver/grade/Reports.h"
#include "driver/grade/Submissions.h"
#include "driver/grade/Workers.h"
#include "store/files/Files.h"
#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"

namespace raeval {

namespace {

constexpr int GRADED = 0;
// Handed to runSubcommand as the status for trouble. Poor grades are no trouble: a run in which
// each answer is wrong still returns GRADED.
constexpr int TROUBLE = 2;

// What the command line asks of a grading.
struct GradeRequest {
  std::string key;
  std::vector<std::string> databases;
  std::vector<std::string> hiddenDatabases;  // --hidden-db, graded after the others
  std::vector<std::string> submissions;
  ReportFormat format = ReportFormat::Text;
  std::string formatName = "text";
  std::optional<std::string> output;  // the report's file; standard output without
  std::optional<std::string> feedback;
  bool expectedRows = true;  // feedback shows the model answer's rows
  WorkerLimits workers;
  Options options;  // the warnings and the limits
  bool help = false;
};

// A time in seconds, fractions allowed: more than 0, at most a day.
std::optional<double> secondsIn(std::string_view text) {
  // Points::read serves as the check of the form: it takes plain decimals alone, so strtod is not
  // reached by text it would accept by itself, such as 1e3, inf or 0x10. "2.5" gives 2.5; "0" has
  // the right form but fails the range below.
  const std::optional<Points> read = Points::read(text);
  if (!read) {
    return std::nullopt;
  }
  const double seconds = std::strtod(std::string(text).c_str(), nullptr);
  return seconds > 0 && seconds <= 86400 ? std::optional(seconds) : std::nullopt;
}

std::optional<std::string> readRequest(const std::vector<std::string_view>& arguments,
                                       GradeRequest& request) {
  request.workers.workers = std::max(1u, std::thread::hardware_concurrency());
  using enum OptionSpec::Takes;
  static const std::vector<OptionSpec> own{
      {"--key", Value, {}, "a path: --key PATH"},
      {"--db", Values, {}, "a path: --db PATH"},
      {"--hidden-db", Values, {}, "a path: --hidden-db PATH"},
      {"--feedback", Value, {}, "a path: --feedback PATH"},
      {"--output", Value, {}, "a path: --output PATH"},
      {"--format", Value, {}, "one of " + reportFormatNames() + ": --format csv"},
      {"--timeout", Value, {}, "a number of seconds, more than 0 and at most 86400: --timeout 2.5"},
      {"--jobs", Value, {}, "a number from 1 to 256: --jobs 4"},
      {"--memory", Value, {}, "a number from 1 to 1048576 (megabytes): --memory 512"},
      {"--no-expected-rows"},
  };
  CommandLine line;
  if (std::optional<std::string> problem = line.read(arguments, {commonOptions(), own})) {
    return problem;
  }
  if (std::optional<std::string> problem = readCommonOptions(line, request.options)) {
    return problem;
  }
  request.help = line.has("--help");
  const auto path = [&](std::string_view option) {
    const std::optional<CommandLine::Given> given = line.value(option);
    return given ? std::optional<std::string>(given->value) : std::nullopt;
  };
  request.key = path("--key").value_or("");
  request.output = path("--output");
  request.feedback = path("--feedback");
  for (const std::string_view database : line.values("--db")) {
    request.databases.emplace_back(database);
  }
  for (const std::string_view database : line.values("--hidden-db")) {
    request.hiddenDatabases.emplace_back(database);
  }
  if (const std::optional<std::string> name = path("--format")) {
    const std::optional<ReportFormat> format = reportFormatNamed(*name);
    if (!format) {
      return line.misread("--format");
    }
    request.format = *format;
    request.formatName = *name;
  }
  if (const std::optional<std::string> timeout = path("--timeout")) {
    const std::optional<double> seconds = secondsIn(*timeout);
    if (!seconds) {
      return line.misread("--timeout");
    }
    request.workers.timeoutSeconds = *seconds;
  }
  for (const auto& [option, most, count] :
       {std::tuple{"--jobs", std::size_t{256}, &request.workers.workers},
        std::tuple{"--memory", std::size_t{1} << 20, &request.workers.memoryMegabytes}}) {
    if (const std::optional<std::string> given = path(option)) {
      const std::optional<std::size_t> read = countIn(*given);
      if (!read || *read == 0 || *read > most) {
        return line.misread(option);
      }
      *count = *read;
    }
  }
  request.expectedRows = !line.has("--no-expected-rows");
  request.submissions.assign(line.operands().begin(), line.operands().end());
  if (request.help) {
    return std::nullopt;
  }
  if (request.key.empty()) {
    return "grade needs the key folder: --key KEYDIR";
  }
  if (request.databases.empty() && request.hiddenDatabases.empty()) {
    return "grade needs a database to grade over: --db DATABASE";
  }
  if (reportsOneSubmission(request.format) && request.submissions.size() != 1) {
    // The platform runs the grader for each student, with one folder of files.
    return "--format " + request.formatName + " reports one submission: give exactly one " +
           "SUBMISSION folder, not " + std::to_string(request.submissions.size());
  }
  for (const std::vector<std::string>* databases : {&request.databases, &request.hiddenDatabases}) {
    for (const std::string& database : *databases) {
      if (request.output && sameFile(database, *request.output)) {
        return "the report file " + quote(*request.output) + " is the database file " +
               quote(database);
      }
    }
  }
  return std::nullopt;
}

// Loads what every answer is graded against.
Course courseOf(const GradeRequest& request, const Sink& err) {
  Course course;
  Key key = readKey(request.key);
  course.questions = std::move(key.questions);
  if (!key.others.empty() && request.options.warnings) {
    err("raeval: warning: the key folder " + quote(request.key) + " holds " +
        counted(key.others.size(), "file") + " that " + (key.others.size() == 1 ? "is" : "are") +
        " no question, and not graded: " + quotedList(key.others) +
        "; a question is a file NAME.ra, and all.rules holds rules for every question\n");
  }
  course.options = request.options;
  // Warnings are part of grading: one can make an answer an error.
  course.options.warnings = true;
  course.warnings = request.options.warnings;
  course.feedback = request.feedback.has_value();
  course.expectedRows = request.expectedRows;
  // The visible databases first: a difference on one of them is the one
  // told, and it can be shown.
  for (const auto& [paths, hidden] :
       {std::pair{&request.databases, false}, std::pair{&request.hiddenDatabases, true}}) {
    for (const std::string& path : *paths) {
      GradingDatabase& database = course.databases.emplace_back();
      database.label = path;
      database.hidden = hidden;
      Warnings warnings;
      std::string text = readFile(path);
      try {
        database.engine.loadText(std::move(text), warnings, request.options.limits);
      } catch (const Error& error) {
        throw Error(path + ": " + error.what());
      }
      if (request.options.warnings && !warnings.all().empty()) {
        err("raeval: " + path + ":\n" + describeAll(warnings, {}));
      }
    }
  }
  course.evaluateAccepted(request.options.warnings ? err : Sink([](std::string_view) {}));
  return course;
}

std::vector<Submission> submissionsOf(const GradeRequest& request, const Course& course) {
  if (request.submissions.empty()) {
    throw Error("no submissions to grade: give each student's folder after the options");
  }
  std::vector<Submission> submissions;
  std::set<std::string> students;
  for (const std::string& path : request.submissions) {
    Submission submission = readSubmission(path, course.questions);
    if (submission.named && !students.insert(submission.student).second) {
      // Both would be reported, and their feedback written, under one name.
      submission.named = false;
      submission.answers.assign(
          course.questions.size(),
          {Answer::Kind::Unreadable, "another submission folder is named " +
                                         quote(submission.student) + " too, as " + quote(path) +
                                         " is: a student's name is the folder's"});
    }
    submissions.push_back(std::move(submission));
  }
  return submissions;
}

// The grade of a job as its worker ended.
Grade gradeOf(const JobOutcome& outcome) {
  switch (outcome.end) {
    case JobOutcome::End::Done:
      return Grade::deserialized(outcome.result);
    case JobOutcome::End::TimedOut:
      return {Status::Limit, "an evaluation took more than the time limit", {}};
    case JobOutcome::End::Died:
      break;
  }
  return {Status::Limit, "its evaluation ran out of memory or ended abnormally", {}};
}

// Whether an answer file is its query line alone, so that what is said of
// the file besides the query (a second line, a line end) is nothing.
bool isQueryAlone(const std::string& file) {
  const std::size_t end = file.find('\n');
  return (end == std::string::npos || end + 1 == file.size()) &&
         file.find('\r') == std::string::npos && !file.starts_with("\xEF\xBB\xBF");
}

// Grades every answer given, in workers, each query once for its question:
// answers written alike are graded alike, and so are answers written
// otherwise whose canonical text is the same query, where nothing said of
// the answer quotes its text: a query file of the query alone, graded ok
// with nothing to tell. Another answer of the same query is graded in a
// second round. The others are graded as they stand (missing, or a file
// that is not read).
std::vector<std::vector<Grade>> gradesOf(const GradeRequest& request, const Course& course,
                                         const std::vector<Submission>& submissions) {
  std::vector<std::vector<Grade>> grades(submissions.size());
  struct Job {
    std::size_t question;
    const std::string* answer;
  };
  std::vector<Job> jobs;
  std::map<std::pair<std::size_t, std::string_view>, std::size_t> jobOfText;
  std::map<std::pair<std::size_t, std::string>, std::size_t> jobOfQuery;
  std::vector<std::vector<std::size_t>> jobOfAnswer(submissions.size());
  // Answers that wait for the grade of another of the same query.
  std::vector<std::pair<std::size_t, std::size_t>> waiting;
  for (std::size_t s = 0; s < submissions.size(); ++s) {
    for (std::size_t q = 0; q < course.questions.size(); ++q) {
      const Answer& answer = submissions[s].answers[q];
      grades[s].emplace_back();
      jobOfAnswer[s].push_back(jobs.size());
      if (answer.kind == Answer::Kind::Missing) {
        grades[s].back() = {Status::Missing,
                            "no file " + course.questions[q].fileName +
                                (answer.text.empty() ? "" : "; " + answer.text),
                            {}};
        continue;
      }
      if (answer.kind == Answer::Kind::Unreadable) {
        grades[s].back() = {Status::Error, answer.text, {}};
        continue;
      }
      if (const auto known = jobOfText.find({q, answer.text}); known != jobOfText.end()) {
        jobOfAnswer[s].back() = known->second;
        continue;
      }
      // Only the answers of the query line alone are parsed here, and only
      // they stand for others.
      if (isQueryAlone(answer.text)) {
        const QueryCheck check = course.databases.front().engine.check(
            std::string_view(answer.text).substr(0, answer.text.find('\n')), course.options.limits);
        if (!check.failure) {
          const auto [known, added] = jobOfQuery.try_emplace({q, check.canonical}, jobs.size());
          if (!added) {
            jobOfAnswer[s].back() = known->second;
            waiting.emplace_back(s, q);
            continue;
          }
        }
      }
      jobOfText.emplace(std::pair(q, std::string_view(answer.text)), jobs.size());
      jobs.push_back({q, &answer.text});
    }
  }
  const auto grade = [&](std::size_t job, const std::function<void()>& evaluating) {
    return gradeAnswer(course, jobs[job].question, *jobs[job].answer, evaluating).serialized();
  };
  std::vector<JobOutcome> outcomes = runInWorkers(jobs.size(), request.workers, grade);
  // An answer of a query graded otherwise than ok with nothing to tell is
  // graded on its own, its messages quoting its own text.
  const std::size_t firstRound = jobs.size();
  for (const auto& [s, q] : waiting) {
    const Grade shared = gradeOf(outcomes[jobOfAnswer[s][q]]);
    if (shared.status != Status::Ok || !shared.detail.empty() || !shared.feedback.empty()) {
      jobOfAnswer[s][q] = jobs.size();
      jobs.push_back({q, &submissions[s].answers[q].text});
    }
  }
  if (jobs.size() > firstRound) {
    std::vector<JobOutcome> second =
        runInWorkers(jobs.size() - firstRound, request.workers,
                     [&](std::size_t job, const std::function<void()>& evaluating) {
                       return grade(firstRound + job, evaluating);
                     });
    outcomes.insert(outcomes.end(), std::make_move_iterator(second.begin()),
                    std::make_move_iterator(second.end()));
  }
  for (std::size_t s = 0; s < submissions.size(); ++s) {
    for (std::size_t q = 0; q < course.questions.size(); ++q) {
      if (submissions[s].answers[q].kind == Answer::Kind::Given) {
        grades[s][q] = gradeOf(outcomes[jobOfAnswer[s][q]]);
      }
    }
  }
  return grades;
}

// The feedback folder and a folder in it for each student, made before
// grading so that a folder that cannot be had costs no grading. A student's
// folder that is a symbolic link is refused: feedback goes under DIR alone.
void prepareFeedback(const std::string& folder, const std::vector<Submission>& submissions) {
  namespace fs = std::filesystem;
  for (const Submission& submission : submissions) {
    if (!submission.named) {
      continue;
    }
    const fs::path student = fs::path(folder) / submission.student;
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(student, error))) {
      throw Error("the feedback folder " + quote(student.string()) +
                  " is a symbolic link, which feedback is not written through: remove it");
    }
    fs::create_directories(student, error);
    if (error || !fs::is_directory(fs::symlink_status(student))) {
      throw Error("cannot make the feedback folder " + quote(student.string()) + ": " +
                  (error ? error.message() : "a file of that name is in the way"));
    }
  }
}

// DIR/STUDENT/QUESTION.txt for each answer that is not ok or has warnings;
// that of an ok answer without, left by an earlier grading, goes, as would
// anything not a regular file in the way.
void writeFeedback(const std::string& folder, const GradedClass& graded,
                   const std::vector<Submission>& submissions) {
  namespace fs = std::filesystem;
  for (std::size_t s = 0; s < graded.students.size(); ++s) {
    if (!submissions[s].named) {
      continue;
    }
    for (std::size_t q = 0; q < graded.questions.size(); ++q) {
      const Grade& grade = graded.grades[s][q];
      // A student's name is one part of a path, not "." or "..", and a
      // question's is plain: the path stays under the folder.
      const fs::path path =
          fs::path(folder) / graded.students[s] / (graded.questions[q].name + ".txt");
      std::error_code error;
      // An ok answer has feedback only for its warnings.
      const bool told = grade.status != Status::Ok || !grade.feedback.empty();
      if (!told || !fs::is_regular_file(fs::symlink_status(path, error))) {
        fs::remove(path, error);
      }
      if (!told) {
        continue;
      }
      OutputFile file(path.string());
      file.write(graded.questions[q].name + ": " + std::string(statusName(grade.status)) +
                 (grade.detail.empty() ? "" : ": " + grade.detail) + "\n" +
                 (grade.feedback.empty() ? "" : "\n" + grade.feedback));
      file.commit();
    }
  }
}

int runGrade(const GradeRequest& request, const Sink& out, const Sink& err) {
  const Course course = courseOf(request, err);
  const std::vector<Submission> submissions = submissionsOf(request, course);
  if (request.feedback) {
    prepareFeedback(*request.feedback, submissions);
  }
  GradedClass graded{course.questions, {}, gradesOf(request, course, submissions)};
  for (const Submission& submission : submissions) {
    graded.students.push_back(submission.student);
  }
  // The report first: it is what the grading was for.
  writeReport(gradeReport(graded, request.format), request.output, out);
  if (request.feedback) {
    writeFeedback(*request.feedback, graded, submissions);
  }
  return GRADED;
}

}  // namespace

// The grading is passed on as a function, not run here: runSubcommand gets it along with the
// problem and the help flag. The captured references stay good because the request lives until the
// call returns.
int gradeCommand(const std::vector<std::string_view>& arguments, const Sink& out, const Sink& err) {
  GradeRequest request;
  const std::optional<std::string> problem = readRequest(arguments, request);
  return runSubcommand(GRADE_USAGE, problem, request.help, out, err, TROUBLE,
                       [&] { return runGrade(request, out, err); });
}

}  // namespace raeval
