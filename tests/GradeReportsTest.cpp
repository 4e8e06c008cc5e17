// raeval grade's reports for programs and platforms (JSON Lines and CSV with
// each question's maximum, TAP 14, a gradebook, the results files of
// Gradescope and PrairieLearn, and --output), each read back by its
// format's own rules, for a class one of whose names is no UTF-8.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Subcommands.h"
#include "Process.h"
#include "TextReaders.h"
#include "driver/grade/GradeCommand.h"

namespace raeval {
namespace {

using namespace raeval::testing;
namespace fs = std::filesystem;

// A folder's name as an export may give it: a Latin-1 byte, which is no
// UTF-8; " # ", which would start a TAP directive; two backslashes, which
// TAP would read as one; a comma and quotes.
const std::string ODD = "Zo\xe9 # \\\\, \"Z\"";
// How the formats that are not JSON show it: the byte as \xE9.
const std::string ODD_SHOWN = "Zo\\xE9 # \\\\, \"Z\"";
// And JSON: the byte as U+FFFD.
const std::string ODD_IN_JSON = "Zo\xef\xbf\xbd # \\\\, \"Z\"";

// What one student is graded, question by question.
struct Graded {
  // Entries follow the order of the fixture's questions: statuses[i] and points[i] belong to
  // questions[i]. The student is the raw folder name, so a test has to turn ODD into the spelling
  // its format shows before comparing.
  std::string student;
  std::vector<std::string> statuses;
  std::vector<std::string> points;  // as the key writes them
  std::string total;
};

// SetUp writes a database, a key of three questions and a folder for each of two students, and
// expected states by hand what grading must find. The method grade builds the command line, and
// the tests read the reports back and hold them against expected.
class GradeReports : public ::testing::Test {
 protected:
  void SetUp() override {
    writeAll(folder / "db", "R\nR(a int, b char(5))\n1,x\n2,y\n3,z\n");
    fs::create_directories(folder / "key");
    // A key file holds the model query and may give its points on the next line. The one for q3
    // gives none and counts 1, as maxima says.
    writeAll(folder / "key" / "q1.ra", "select(R, GT(a, 1))\npoints: 2\n");
    writeAll(folder / "key" / "q2.ra", "project(R, b)\npoints: 0.5\n");
    writeAll(folder / "key" / "q3.ra", "R\n");
    // Over whole numbers GTE(a, 2) keeps what GT(a, 1) keeps, here 2,y and 3,z, so an answer
    // written otherwise than the key is still ok.
    answers("ann", {{"q1", "select(R, GTE(a, 2))"}, {"q2", "project(R, b)"}, {"q3", "R"}});
    // q1 wrong; q2 names a column with the Latin-1 byte, which its detail
    // quotes; q3 missing.
    answers(ODD, {{"q1", "select(R, GT(a, 0))"}, {"q2", "project(R, b\xe9)"}});
  }

  void answers(const std::string& student,
               const std::vector<std::pair<std::string, std::string>>& files) {
    fs::create_directories(folder / "subs" / student);
    for (const auto& [question, answer] : files) {
      writeAll(folder / "subs" / student / (question + ".ra"), answer + "\n");
    }
  }

  std::string submission(const std::string& student) const {
    return (folder / "subs" / student).string();
  }

  // Grades the students' folders given after `options`.
  Outcome grade(const std::vector<std::string>& options, const std::vector<std::string>& students,
                const fs::path& key = {}) {
    std::vector<std::string> arguments = {"--key", (key.empty() ? folder / "key" : key).string(),
                                          "--db", (folder / "db").string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    for (const std::string& student : students) {
      arguments.push_back(submission(student));
    }
    return gradeWith(arguments);
  }

  const std::vector<std::string> questions = {"q1", "q2", "q3"};
  const std::vector<std::string> maxima = {"2", "0.5", "1"};
  const std::vector<Graded> expected = {
      {"ann", {"ok", "ok", "ok"}, {"2", "0.5", "1"}, "3.5"},
      {ODD, {"wrong", "error", "missing"}, {"0", "0", "0"}, "0"},
  };
  // Members are initialised in the order they are declared, so this must stay below questions and
  // expected. 2 students times 3 questions give 6.
  const std::size_t answerCount = expected.size() * questions.size();
  TemporaryFolder folder;
};

// The reference points into json, which has to outlive it. A value of another type makes std::get
// throw std::bad_variant_access, which fails the test.
const std::string& text(const Json& json, const std::string& name) {
  return std::get<std::string>(member(json, name).value);
}

double number(const Json& json, const std::string& name) {
  return std::get<double>(member(json, name).value);
}

TEST_F(GradeReports, JsonLinesAndCsvGiveEachAnswerItsQuestionsMaximum) {
  const Outcome jsonl = grade({"--format", "jsonl"}, {"ann", ODD});
  ASSERT_EQ(jsonl.status, 0) << jsonl.err;
  const std::vector<std::string> lines = linesOf(jsonl.out);
  ASSERT_EQ(lines.size(), answerCount) << jsonl.out;
  for (std::size_t line = 0; line < lines.size(); ++line) {
    const Graded& student = expected[line / questions.size()];
    const std::size_t q = line % questions.size();
    const Json object = JsonReader(lines[line]).read();
    EXPECT_EQ(text(object, "student"), student.student == ODD ? ODD_IN_JSON : student.student);
    EXPECT_EQ(text(object, "question"), questions[q]);
    EXPECT_EQ(text(object, "status"), student.statuses[q]);
    // JSON carries points as numbers, so the key's text is converted first. The values 0, 0.5, 1
    // and 2 are exact in binary, so plain equality holds. The CSV below is compared as text.
    EXPECT_EQ(number(object, "points"), std::stod(student.points[q])) << lines[line];
    EXPECT_EQ(number(object, "max_points"), std::stod(maxima[q])) << lines[line];
  }

  const Table csv = readCsv(grade({"--format", "csv"}, {"ann", ODD}).out);
  ASSERT_EQ(csv.size(), 1 + answerCount);
  EXPECT_EQ(csv[0], (std::vector<std::string>{"student", "question", "status", "points", "detail",
                                              "max_points"}));
  for (std::size_t row = 1; row < csv.size(); ++row) {
    const Graded& student = expected[(row - 1) / questions.size()];
    const std::size_t q = (row - 1) % questions.size();
    ASSERT_EQ(csv[row].size(), 6u);
    EXPECT_EQ(csv[row][0], student.student == ODD ? ODD_SHOWN : student.student);
    EXPECT_EQ(csv[row][2], student.statuses[q]);
    EXPECT_EQ(csv[row][3], student.points[q]);
    EXPECT_EQ(csv[row][5], maxima[q]);
  }
}

TEST_F(GradeReports, AGradebookIsARowAStudentUnderHeadersThatNameEachMaximum) {
  const Outcome gradebook = grade({"--format", "gradebook"}, {"ann", ODD});
  ASSERT_EQ(gradebook.status, 0) << gradebook.err;
  // The odd name holds a comma and quotes, so this passes only if the report quotes it in such a
  // way that readCsv gets one field back. The 3.5 in the header is 2 + 0.5 + 1.
  EXPECT_EQ(readCsv(gradebook.out),
            (Table{{"student", "q1 (2)", "q2 (0.5)", "q3 (1)", "total (3.5)"},
                   {"ann", "2", "0.5", "1", "3.5"},
                   {ODD_SHOWN, "0", "0", "0", "0"}}));
}

TEST_F(GradeReports, TapGivesThePointsOfEachAnswerAndEscapesWhatWouldBeADirective) {
  const Outcome outcome = grade({"--format", "tap"}, {"ann", ODD});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const Tap tap = readTap(outcome.out);
  EXPECT_EQ(tap.planned, answerCount);
  ASSERT_EQ(tap.points.size(), answerCount) << outcome.out;
  for (std::size_t point = 0; point < tap.points.size(); ++point) {
    const TapPoint& read = tap.points[point];
    const Graded& student = expected[point / questions.size()];
    const std::size_t q = point % questions.size();
    const std::string& points = student.points[q];
    const std::string& most = maxima[q];
    EXPECT_EQ(read.number, point + 1);
    EXPECT_EQ(read.ok, student.statuses[q] == "ok");
    // The unit goes by the maximum and not by the points won: 0 of 1 point, but 0 of 2 points and
    // 0 of 0.5 points.
    EXPECT_EQ(read.description, (student.student == ODD ? ODD_SHOWN : student.student) + " " +
                                    questions[q] + " (" + points + " of " + most +
                                    (most == "1" ? " point)" : " points)"));
    EXPECT_EQ(read.directive, "") << read.description;
    if (read.ok) {
      EXPECT_TRUE(read.yaml.empty());
      continue;
    }
    // This is an ASSERT because the indexes 0 to 3 below need all four lines. A passing point has
    // no such block and was left by the continue above.
    ASSERT_EQ(read.yaml.size(), 4u);
    EXPECT_EQ(read.yaml[0], "status: " + student.statuses[q]);
    EXPECT_EQ(read.yaml[1], "points: " + points);
    EXPECT_EQ(read.yaml[2], "max_points: " + most);
    ASSERT_TRUE(read.yaml[3].starts_with("detail: \"")) << read.yaml[3];
    // A double-quoted YAML scalar, which JSON's strings are a part of.
    const Json detail = JsonReader(read.yaml[3].substr(8)).read();
    EXPECT_NE(std::get<std::string>(detail.value), "");
  }
  // Index 3 + 1 = 4 is the odd student's q2, whose detail quotes the column name. The byte is
  // shown as \xE9, and that backslash is doubled within the quoted scalar.
  const std::string& byteDetail = tap.points[questions.size() + 1].yaml[3];
  EXPECT_NE(byteDetail.find("b\\\\xE9"), std::string::npos) << byteDetail;
}

// A results file's own fields: its total, and each test's status.
struct Platform {
  // Holds what differs between the two results files, so that one test can check both: the names
  // of a test's fields are data, and the rest is checked by functions.
  std::string format;
  std::string testPoints, testMaximum;  // the names of a test's fields
  std::function<void(const Json& results, const Graded& student, const std::string& most)>
      checkTotal;
  std::function<void(const Json& test, const std::string& status)> checkTest;
};

const std::vector<Platform> PLATFORMS = {
    {"gradescope", "score", "max_score",
     [](const Json& results, const Graded& student, const std::string&) {
       EXPECT_EQ(number(results, "score"), std::stod(student.total));
     },
     [](const Json& test, const std::string& status) {
       EXPECT_EQ(text(test, "status"), status == "ok" ? "passed" : "failed");
       EXPECT_EQ(text(test, "visibility"), "visible");
     }},
    {"prairielearn", "points", "max_points",
     [](const Json& results, const Graded& student, const std::string& most) {
       EXPECT_EQ(std::get<bool>(member(results, "gradable").value), true);
       // Here the score is a share of the maximum, from 0 to 1: 3.5 / 3.5 = 1 for ann and 0 / 3.5
       // = 0 for the odd student. The other format gives the points themselves.
       EXPECT_DOUBLE_EQ(number(results, "score"), std::stod(student.total) / std::stod(most));
       EXPECT_EQ(text(results, "message"), student.total + " of " + most + " points");
     },
     [](const Json&, const std::string&) {}},
};

TEST_F(GradeReports, AResultsFileHoldsOneSubmissionsTestsInItsPlatformsFields) {
  for (const Platform& platform : PLATFORMS) {
    for (const Graded& student : expected) {
      const std::string feedback = (folder / ("feedback-" + platform.format)).string();
      const Outcome outcome =
          grade({"--format", platform.format, "--feedback", feedback}, {student.student});
      ASSERT_EQ(outcome.status, 0) << outcome.err;
      const Json results = JsonReader(outcome.out).read();
      platform.checkTotal(results, student, "3.5");
      const auto& tests = std::get<std::vector<Json>>(member(results, "tests").value);
      ASSERT_EQ(tests.size(), questions.size()) << outcome.out;
      for (std::size_t q = 0; q < tests.size(); ++q) {
        const std::string& status = student.statuses[q];
        EXPECT_EQ(text(tests[q], "name"), questions[q]);
        EXPECT_EQ(number(tests[q], platform.testPoints), std::stod(student.points[q]));
        EXPECT_EQ(number(tests[q], platform.testMaximum), std::stod(maxima[q]));
        const std::string& output = text(tests[q], "output");
        EXPECT_TRUE(output.starts_with(status)) << platform.format << ": " << output;
        platform.checkTest(tests[q], status);
      }
      if (student.student == ODD) {
        // What the feedback file says of the wrong answer, the diff's
        // counterexample too.
        const std::string told = readAll(fs::path(feedback) / ODD / "q1.txt");
        // The output and the feedback file carry the same text; the file only puts the question's
        // name in front.
        EXPECT_EQ("q1: " + text(tests[0], "output"), told);
        EXPECT_NE(told.find("counterexample"), std::string::npos) << told;
      }
    }
  }
  // A key of no points scores a submission 0 of 0, not a division by 0.
  fs::create_directories(folder / "free");
  writeAll(folder / "free" / "q1.ra", "R\npoints: 0\n");
  const Outcome free = grade({"--format", "prairielearn"}, {"ann"}, folder / "free");
  ASSERT_EQ(free.status, 0) << free.err;
  EXPECT_EQ(number(JsonReader(free.out).read(), "score"), 0);
}

TEST_F(GradeReports, AResultsFileIsRefusedMoreSubmissionsThanOneOrNone) {
  for (const Platform& platform : PLATFORMS) {
    // Both sides of one are tried, two submissions and none. Nothing may reach standard output, so
    // a caller cannot take a refused report for a result.
    for (const std::vector<std::string>& students :
         {std::vector<std::string>{"ann", ODD}, std::vector<std::string>{}}) {
      const Outcome outcome = grade({"--format", platform.format}, students);
      EXPECT_EQ(outcome.status, 2) << platform.format;
      EXPECT_EQ(outcome.out, "");
      EXPECT_TRUE(outcome.err.starts_with("raeval: --format " + platform.format +
                                          " reports one submission: give exactly one SUBMISSION "
                                          "folder, not " +
                                          std::to_string(students.size()) + "\nusage: "))
          << outcome.err;
    }
  }
}

TEST_F(GradeReports, EveryFormatIsUtf8AndShowsAByteThatIsNoneAsItsOwnRulesSay) {
  const struct {
    std::string format;
    bool oneSubmission;
    // For the two formats of one submission the byte is looked for in the detail of q2, which
    // quotes the column name; in the others it is the one in the student's name. TAP doubles the
    // backslash, since a backslash is its escape character.
    std::string byteShown;
  } cases[] = {
      {"text", false, "Zo\\xE9"},         {"csv", false, "Zo\\xE9"},
      {"gradebook", false, "Zo\\xE9"},    {"tap", false, "Zo\\\\xE9"},
      {"jsonl", false, "Zo\\ufffd"},      {"gradescope", true, "b\\ufffd"},
      {"prairielearn", true, "b\\ufffd"},
  };
  for (const auto& c : cases) {
    const Outcome outcome =
        grade({"--format", c.format}, c.oneSubmission ? std::vector<std::string>{ODD}
                                                      : std::vector<std::string>{"ann", ODD});
    ASSERT_EQ(outcome.status, 0) << c.format << ": " << outcome.err;
    EXPECT_TRUE(isUtf8(outcome.out)) << c.format << ":\n" << outcome.out;
    EXPECT_NE(outcome.out.find(c.byteShown), std::string::npos) << c.format << ":\n" << outcome.out;
  }
}

TEST_F(GradeReports, OutputWritesTheWholeReportToItsFileAndNothingElse) {
  for (const std::string format : {"gradescope", "gradebook"}) {
    const std::vector<std::string> students = {"ann"};
    // The report on standard output is the yardstick: the file must hold the same bytes, and
    // nothing may be printed when --output is given.
    const std::string report = grade({"--format", format}, students).out;
    const fs::path results = folder / "results" / "results.json";
    fs::create_directories(results.parent_path());
    const Outcome written = grade({"--format", format, "--output", results.string()}, students);
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(readAll(results), report);
    // No temporary is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(results.parent_path()), {}), 1);
    fs::remove_all(results.parent_path());
  }

  // The parent folder is missing and must stay so: --output writes a file but makes no folder for
  // it.
  const fs::path nowhere = folder / "missing" / "results.json";
  const Outcome unwritable = grade({"--output", nowhere.string()}, {"ann"});
  EXPECT_EQ(unwritable.status, 2);
  EXPECT_TRUE(unwritable.err.starts_with("raeval: error: ")) << unwritable.err;
  EXPECT_FALSE(fs::exists(nowhere.parent_path()));

  const std::string database = readAll(folder / "db");
  const Outcome overDatabase = grade({"--output", (folder / "db").string()}, {"ann"});
  EXPECT_EQ(overDatabase.status, 2);
  // The refusal has to come before the file is opened for writing, so the database is then
  // compared with the copy read above.
  EXPECT_NE(overDatabase.err.find("is the database file"), std::string::npos) << overDatabase.err;
  EXPECT_EQ(readAll(folder / "db"), database);
}

// The readers the tests above trust: each refuses what its format does.
TEST(GradeReportReaders, RefuseWhatTheirFormatsRefuse) {
  // Each text breaks one rule: a missing comma, a leading zero, no digit before the point, a
  // trailing comma, a missing colon, a cut literal, a raw tab, an unknown escape, a lone low and a
  // lone high surrogate, an unclosed string, and text after the value.
  for (const std::string bad :
       {"{\"a\": 1 \"b\": 2}", "[01]", "[.5]", "[1,]", "{\"a\" 1}", "tru", "\"a\tb\"", "\"\\x\"",
        "\"\\udc00\"", "\"\\ud800x\"", "\"open", "[1] x"}) {
    SCOPED_TRACE(bad);
    // This passes only when the read yields exactly one non-fatal failure whose text contains "not
    // JSON". A reader that accepted the text, or reported it twice, fails here.
    EXPECT_NONFATAL_FAILURE(JsonReader(bad).read(), "not JSON");
  }
  const std::string good = "[\"\\u00e9\\ud83d\\ude00\", true, null, -2.5e3]";
  const Json read = JsonReader(good).read();
  const auto& items = std::get<std::vector<Json>>(read.value);
  EXPECT_EQ(std::get<std::string>(items[0].value), "\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(std::get<double>(items[3].value), -2500);
  // In turn: a lead byte with nothing after it, an overlong form of U+0000, an encoded surrogate,
  // U+D800, and U+110000, which is one past the last code point.
  for (const std::string notUtf8 : {"\xe9", "\xc0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
    EXPECT_FALSE(isUtf8(notUtf8)) << notUtf8;
  }
  EXPECT_TRUE(isUtf8("\xc3\xa9\xf0\x9f\x98\x80"));
  const Tap tap = readTap("TAP version 14\n1..1\nok 1 - a \\# b \\\\ c # SKIP why\n");
  ASSERT_EQ(tap.points.size(), 1u);
  // The escaped # stays in the description and the doubled backslash becomes one; only the bare #
  // after them starts the directive.
  EXPECT_EQ(tap.points[0].description, "a # b \\ c");
  EXPECT_EQ(tap.points[0].directive, "SKIP why");
}

}  // namespace
}  // namespace raeval
