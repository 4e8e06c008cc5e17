// raeval grade over a whole class as a teacher gets one: tests/class holds a
// key of eight questions over the sailors database, two databases the
// students see and one they do not, some fifty students' folders as a
// learning platform's bulk download names them, and expected.csv, the
// grade a careful teacher gives every answer. The answers hold the mistakes
// students make (and right answers written otherwise than the key), so a
// grader that misreads any of them gives a grade that differs from the
// teacher's.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Subcommands.h"
#include "Process.h"
#include "TextReaders.h"

namespace raeval {
namespace {

using namespace raeval::testing;
namespace fs = std::filesystem;

// A row of expected.csv.
struct Grade {
  std::string status;
  std::string points;
};

using Answer = std::pair<std::string, std::string>;  // student, question

const std::vector<std::string> QUESTIONS = {"q1", "q2", "q3", "q4", "q5", "q6", "q7", "q8"};

// What each question is worth: all.rules gives 1.5, which no question
// would be worth without it, and q7, whose file has CRLF line ends, its own 2.
std::string maxPoints(const std::string& question) {
  return question == "q7" ? "2" : "1.5";
}

// The sailor of hidden.db that no student may see, and the file's name.
constexpr const char* MARKER = "HIDDENROW";
constexpr const char* HIDDEN_NAME = "hidden.db";

class Class : public ::testing::Test {
 protected:
  // The class is copied once, so that neither the feedback written nor any
  // file of the run can change the source tree, and graded once a format:
  // every test reads the same runs.
  static void SetUpTestSuite() {
    folder = std::make_unique<TemporaryFolder>();
    fs::copy(RAEVAL_CLASS_DIR, *folder / "class", fs::copy_options::recursive);
    const fs::path root = *folder / "class";
    for (const auto& entry : fs::directory_iterator(root / "submissions")) {
      students->push_back(entry.path().string());
    }
    std::sort(students->begin(), students->end());

    const Table rows = readCsv(readAll(root / "expected.csv"));
    ASSERT_FALSE(rows.empty());
    ASSERT_EQ(rows[0], (std::vector<std::string>{"student", "question", "status", "points"}));
    for (std::size_t row = 1; row < rows.size(); ++row) {
      ASSERT_EQ(rows[row].size(), 4u) << row;
      const bool fresh =
          expected->emplace(Answer{rows[row][0], rows[row][1]}, Grade{rows[row][2], rows[row][3]})
              .second;
      ASSERT_TRUE(fresh) << "expected.csv grades " << rows[row][0] << " " << rows[row][1]
                         << " twice";
    }

    *csv = grade({"--format", "csv", "--feedback", (*folder / "feedback").string()});
    *jsonl = grade({"--format", "jsonl"});
    *gradebook = grade({"--format", "gradebook"});
  }

  static void TearDownTestSuite() { folder.reset(); }

  // raeval grade of the whole class over the two databases the students
  // see and the hidden one, with `options`.
  static Outcome grade(const std::vector<std::string>& options,
                       const std::string& hiddenOption = "--hidden-db") {
    const fs::path root = *folder / "class";
    std::vector<std::string> arguments = {
        "--key", (root / "key").string(),      "--db",       (root / "sailors.db").string(),
        "--db",  (root / "check.db").string(), hiddenOption, (root / HIDDEN_NAME).string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), students->begin(), students->end());
    return gradeWith(arguments);
  }

  static fs::path feedbackOf(const std::string& student, const std::string& question) {
    return *folder / "feedback" / student / (question + ".txt");
  }

  // The total the teacher gives each student.
  static std::map<std::string, double> totals() {
    std::map<std::string, double> total;
    for (const auto& [answer, grade] : *expected) {
      total[answer.first] += std::stod(grade.points);
    }
    return total;
  }

  static inline std::unique_ptr<TemporaryFolder> folder;
  static inline const auto students = std::make_unique<std::vector<std::string>>();
  static inline const auto expected = std::make_unique<std::map<Answer, Grade>>();
  static inline const auto csv = std::make_unique<Outcome>();
  static inline const auto jsonl = std::make_unique<Outcome>();
  static inline const auto gradebook = std::make_unique<Outcome>();
};

TEST_F(Class, TheTeachersGradesCoverEveryStudentAndQuestion) {
  // A student's folder or question left out of expected.csv would go
  // ungraded by the tests below.
  std::set<std::string> names;
  for (const std::string& path : *students) {
    names.insert(fs::path(path).filename().string());
  }
  EXPECT_GE(names.size(), 50u);
  EXPECT_EQ(expected->size(), names.size() * QUESTIONS.size());
  for (const std::string& name : names) {
    for (const std::string& question : QUESTIONS) {
      EXPECT_TRUE(expected->contains({name, question})) << name << " " << question;
    }
  }
  for (const auto& [answer, grade] : *expected) {
    EXPECT_TRUE(names.contains(answer.first)) << answer.first;
    EXPECT_EQ(grade.points, grade.status == "ok" ? maxPoints(answer.second) : "0")
        << answer.first << " " << answer.second;
  }
}

TEST_F(Class, GivesEveryAnswerTheTeachersStatusAndPoints) {
  ASSERT_EQ(csv->status, 0) << csv->err;
  // The key is clean: no warning of a model or also: answer, no file that
  // is no question.
  EXPECT_EQ(csv->err, "");
  const Table rows = readCsv(csv->out);
  ASSERT_FALSE(rows.empty());
  ASSERT_EQ(rows[0], (std::vector<std::string>{"student", "question", "status", "points", "detail",
                                               "max_points"}));
  std::set<Answer> graded;
  for (std::size_t row = 1; row < rows.size(); ++row) {
    ASSERT_EQ(rows[row].size(), 6u) << row;
    const Answer answer{rows[row][0], rows[row][1]};
    EXPECT_TRUE(graded.insert(answer).second) << answer.first << " " << answer.second << " twice";
    const auto want = expected->find(answer);
    ASSERT_NE(want, expected->end()) << answer.first << " " << answer.second;
    EXPECT_EQ(rows[row][2], want->second.status)
        << answer.first << " " << answer.second << ": " << rows[row][4];
    EXPECT_EQ(rows[row][3], want->second.points) << answer.first << " " << answer.second;
    EXPECT_EQ(rows[row][5], maxPoints(answer.second)) << answer.first << " " << answer.second;
    if (rows[row][2] != "ok") {
      EXPECT_NE(rows[row][4], "") << answer.first << " " << answer.second;
    }
  }
  EXPECT_EQ(graded.size(), expected->size());
}

TEST_F(Class, JsonLinesAndTheGradebookGiveTheSamePointsAndTotals) {
  ASSERT_EQ(jsonl->status, 0) << jsonl->err;
  std::set<Answer> graded;
  std::map<std::string, double> jsonTotals;
  for (const std::string& line : linesOf(jsonl->out)) {
    const Json object = JsonReader(line).read();
    const auto text = [&](const std::string& name) {
      return std::get<std::string>(member(object, name).value);
    };
    const Answer answer{text("student"), text("question")};
    EXPECT_TRUE(graded.insert(answer).second) << line;
    const auto want = expected->find(answer);
    ASSERT_NE(want, expected->end()) << line;
    const double points = std::get<double>(member(object, "points").value);
    EXPECT_EQ(text("status"), want->second.status) << line;
    EXPECT_EQ(points, std::stod(want->second.points)) << line;
    EXPECT_EQ(std::get<double>(member(object, "max_points").value),
              std::stod(maxPoints(answer.second)))
        << line;
    jsonTotals[answer.first] += points;
  }
  EXPECT_EQ(graded.size(), expected->size());
  EXPECT_EQ(jsonTotals, totals());

  ASSERT_EQ(gradebook->status, 0) << gradebook->err;
  const Table book = readCsv(gradebook->out);
  ASSERT_FALSE(book.empty());
  EXPECT_EQ(book[0], (std::vector<std::string>{"student", "q1 (1.5)", "q2 (1.5)", "q3 (1.5)",
                                               "q4 (1.5)", "q5 (1.5)", "q6 (1.5)", "q7 (2)",
                                               "q8 (1.5)", "total (12.5)"}));
  const std::map<std::string, double> want = totals();
  std::set<std::string> listed;
  for (std::size_t row = 1; row < book.size(); ++row) {
    ASSERT_EQ(book[row].size(), 2 + QUESTIONS.size()) << row;
    const std::string& student = book[row][0];
    EXPECT_TRUE(listed.insert(student).second) << student << " twice";
    ASSERT_TRUE(want.contains(student)) << student;
    for (std::size_t q = 0; q < QUESTIONS.size(); ++q) {
      EXPECT_EQ(std::stod(book[row][1 + q]),
                std::stod(expected->at({student, QUESTIONS[q]}).points))
          << student << " " << QUESTIONS[q];
    }
    EXPECT_EQ(std::stod(book[row].back()), want.at(student)) << student;
  }
  EXPECT_EQ(listed.size(), want.size());
}

TEST_F(Class, TellsWhereAWrongAnswerFirstDiffersAndHidesTheHiddenDatabase) {
  ASSERT_EQ(csv->status, 0) << csv->err;
  std::map<Answer, std::string> details;
  for (const std::vector<std::string>& row : readCsv(csv->out)) {
    if (row.size() == 6) {
      details[{row[0], row[1]}] = row[4];
    }
  }
  const std::string check = (*folder / "class" / "check.db").string();
  const std::string sailors = (*folder / "class" / "sailors.db").string();
  const struct {
    std::string student, question, where;  // what the detail begins with
  } cases[] = {
      // Right on sailors.db, wrong on check.db: boat 102 alone, no color
      // asked, an age of 40, the boats some sailor reserved, sid 31.
      {"ben", "q2", "on " + check + ", "},
      {"dan", "q2", "on " + check + ", "},
      {"Doe, Jane_24680_assignsubmission_file_", "q1", "on " + check + ", "},
      {"Doe, Jane_24680_assignsubmission_file_", "q4", "on " + check + ", "},
      {"Doe, Jane_24680_assignsubmission_file_", "q7", "on " + check + ", "},
      // Right on both databases the students see: a boat neither blue nor
      // green, the bids of the red and green boats written out.
      {"hal", "q2", "on a hidden database, "},
      {"Ngozi Okafor_13579_assignsubmission_file_", "q2", "on a hidden database, "},
      {"Ngozi Okafor_13579_assignsubmission_file_", "q5", "on a hidden database, "},
      {"rex", "q5", "on a hidden database, "},
      // Wrong on the first database already.
      {"Hana Kim_77889_assignsubmission_file_", "q1", "on " + sailors + ", "},
  };
  for (const auto& c : cases) {
    const std::string detail = details[{c.student, c.question}];
    EXPECT_TRUE(detail.starts_with(c.where)) << c.student << " " << c.question << "\n" << detail;
    const std::string feedback = readAll(feedbackOf(c.student, c.question));
    EXPECT_TRUE(feedback.starts_with(c.question + ": wrong: " + c.where))
        << c.student << " " << c.question << "\n"
        << feedback;
  }
}

TEST_F(Class, NoReportOrFeedbackShowsTheHiddenDatabase) {
  const fs::path root = *folder / "class";
  ASSERT_NE(readAll(root / HIDDEN_NAME).find(MARKER), std::string::npos);
  std::vector<std::pair<std::string, std::string>> written = {{"csv", csv->out},
                                                              {"csv errors", csv->err},
                                                              {"jsonl", jsonl->out},
                                                              {"jsonl errors", jsonl->err},
                                                              {"gradebook", gradebook->out},
                                                              {"gradebook errors", gradebook->err}};
  for (const std::string format : {"text", "tap"}) {
    const Outcome outcome = grade({"--format", format});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    written.emplace_back(format, outcome.out);
    written.emplace_back(format + " errors", outcome.err);
  }
  // Gradescope's results.json of a student wrong only on the hidden
  // database, with the feedback that goes into its output.
  const std::string hal = (root / "submissions" / "hal").string();
  const Outcome gradescope = gradeWith(
      {"--key", (root / "key").string(), "--db", (root / "sailors.db").string(), "--db",
       (root / "check.db").string(), "--hidden-db", (root / HIDDEN_NAME).string(), "--format",
       "gradescope", "--feedback", (*folder / "gradescope-feedback").string(), hal});
  EXPECT_EQ(gradescope.status, 0) << gradescope.err;
  EXPECT_NE(gradescope.out.find("on a hidden database"), std::string::npos) << gradescope.out;
  written.emplace_back("gradescope", gradescope.out);
  std::size_t files = 0;
  for (const fs::path& feedback : {*folder / "feedback", *folder / "gradescope-feedback"}) {
    for (const auto& entry : fs::recursive_directory_iterator(feedback)) {
      if (entry.is_regular_file()) {
        written.emplace_back(entry.path().string(), readAll(entry.path()));
        ++files;
      }
    }
  }
  EXPECT_GT(files, 100u);
  for (const auto& [what, text] : written) {
    EXPECT_EQ(text.find(MARKER), std::string::npos) << what << "\n" << text;
    EXPECT_EQ(text.find(HIDDEN_NAME), std::string::npos) << what << "\n" << text;
  }

  // The same database given as one the students see shows the marker in
  // the feedback of the answer that keeps that sailor: the search above
  // looks where it would be.
  const Outcome shown =
      grade({"--format", "csv", "--feedback", (*folder / "shown").string()}, "--db");
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(readAll(*folder / "shown" / "hal" / "q2.txt").find(MARKER), std::string::npos);
  EXPECT_NE(shown.out.find(HIDDEN_NAME), std::string::npos);
}

TEST_F(Class, FeedbackTellsEachStudentWhatToFix) {
  ASSERT_EQ(csv->status, 0) << csv->err;
  const struct {
    std::string student, question;
    std::string begins;             // what the feedback file begins with
    std::vector<std::string> says;  // and what it holds
  } cases[] = {
      // A comment on line 1, the query on line 2.
      {"dan", "q1", "q1: error: ", {"looks like a comment", "\"#\"", "line 1"}},
      {"Se\xc3\xa1n O'Brien_56789_assignsubmission_file_",
       "q5",
       "q5: error: ",
       {"looks like a comment", "\"#\"", "line 1"}},
      // Saved as UTF-16, every file or one.
      {"gus", "q1", "q1: error: ", {"UTF-16", "save it as UTF-8"}},
      {"gus", "q8", "q8: error: ", {"UTF-16", "save it as UTF-8"}},
      {"hal", "q4", "q4: error: ", {"UTF-16", "save it as UTF-8"}},
      // The answer under another name: the file found is named.
      {"kay", "q1", "q1: missing: ", {"\"Q1.ra\""}},
      {"kay", "q7", "q7: missing: ", {"\"Q7.ra\""}},
      {"lee", "q1", "q1: missing: ", {"\"q1.txt\""}},
      {"max", "q3", "q3: missing: ", {"\"hw3/q3.ra\""}},
      {"nat", "q5", "q5: missing: ", {"\"q5.ra.txt\""}},
      {"jon", "q8", "q8: missing: ", {"q8.ra"}},
      // A query over two lines, a tab in one.
      {"eve", "q3", "q3: error: ", {"one line"}},
      {"Li Wei_67890_assignsubmission_file_", "q3", "q3: error: ", {"one line"}},
      {"fay", "q2", "q2: error: ", {"tab", "U+0009"}},
      // What to write for an unknown comparison.
      {"ben", "q1", "q1: error: ", {"gte(rating, 8)", "write GTE(rating, 8)"}},
      {"cal", "q1", "q1: error: ", {"rating >= 8", "write GTE(rating, 8)"}},
      // A forbidden keyword, a minus of unlike columns.
      {"ben", "q6", "q6: forbidden: ", {"product"}},
      {"ben", "q4", "q4: error: ", {"minus"}},
      // A right answer that raeval warns about keeps its point (expected.csv),
      // and the student is told.
      {"oli", "q1", "", {"warning", "8.0"}},
      {"pat", "q1", "", {"warning", "EQ(1, 1)"}},
  };
  for (const auto& c : cases) {
    const std::string feedback = readAll(feedbackOf(c.student, c.question));
    EXPECT_TRUE(feedback.starts_with(c.begins)) << c.student << " " << c.question << "\n"
                                                << feedback;
    for (const std::string& piece : c.says) {
      EXPECT_NE(feedback.find(piece), std::string::npos)
          << c.student << " " << c.question << " lacks " << piece << "\n"
          << feedback;
    }
  }
  // Every answer that is not ok has its feedback; one of a student whose
  // every answer is the key's, with nothing to warn about, has none.
  for (const auto& [answer, grade] : *expected) {
    if (grade.status != "ok") {
      EXPECT_TRUE(readAll(feedbackOf(answer.first, answer.second))
                      .starts_with(answer.second + ": " + grade.status + ": "))
          << answer.first << " " << answer.second;
    }
  }
  EXPECT_TRUE(fs::is_empty(*folder / "feedback" / "ann"));
  // Nothing of the source tree was written.
  EXPECT_FALSE(fs::exists(fs::path(RAEVAL_CLASS_DIR) / "feedback"));
}

TEST_F(Class, FeedbackShowsTheCommentLineThatStandsWhereTheQueryShould) {
  // A mistake that has a place in the query line is shown with the line
  // and a mark under it, as raeval shows a database file whose line 1 is
  // a comment: the student sees which line was read as the query.
  ASSERT_EQ(csv->status, 0) << csv->err;
  const struct {
    std::string student, question, line;  // the answer file's line 1
  } cases[] = {
      {"dan", "q1", "# q1"},
      {"Se\xc3\xa1n O'Brien_56789_assignsubmission_file_", "q5", "# q5"},
      {"Emma Brown_90102_assignsubmission_file_", "q3", "# q3"},
  };
  for (const auto& c : cases) {
    const std::string feedback = readAll(feedbackOf(c.student, c.question));
    EXPECT_NE(feedback.find("\n  " + c.line + "\n  ^"), std::string::npos)
        << c.student << " " << c.question << "\n"
        << feedback;
  }
}

}  // namespace
}  // namespace raeval
