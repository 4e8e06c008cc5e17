// raeval grade: a small class graded against a key, every status and point
// checked in each report format, read back by the format's own rules.

#include "driver/grade/GradeCommand.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Process.h"
#include "Subcommands.h"
#include "TextReaders.h"
#include "driver/grade/Key.h"

namespace raeval {
namespace {

using namespace raeval::testing;
namespace fs = std::filesystem;

// R and S share two rows; Big has 10000.
std::string database() {
  // A blank line ends each relation, and the row 3,z stands in both R and S. GT(a, 1) therefore
  // keeps 2,y and 3,z of R, and union(R, S) gives four rows: 1,x, 2,y, 3,z and 4,w. The grades
  // expected below rest on these rows, so a change here has to be traced through each test.
  std::string text = "R\nR(a int, b char(5))\n1,x\n2,y\n3,z\n\nS(a int, b char(5))\n3,z\n4,w\n\n";
  text += "Big(a int, b char(8))\n";
  // Row i is i,w followed by i, up to 9999,w9999. No a is negative and each b begins with w, which
  // is what makes the conditions of runaway() hold for every row. The 10000 rows also set the
  // sizes of the products used to pass a limit.
  for (int i = 0; i < 10000; ++i) {
    text += std::to_string(i) + ",w" + std::to_string(i) + "\n";
  }
  return text;
}

// A query that takes seconds: selects, each of whose conditions holds
// for every row of Big only after 500 comparisons.
std::string runaway() {
  // The comparison NEQ(a,-1) ends up innermost, since each round of the loop makes the condition
  // so far the second operand of a new AND. The loop adds 498 comparisons, x2 to x499, to this
  // one. All of them are true for Big, so no false operand can settle an AND early.
  std::string condition = "NEQ(a,-1)";
  for (int i = 2; i < 500; ++i) {
    condition = "AND(NEQ(b,x" + std::to_string(i) + ")," + condition + ")";
  }
  std::string query = "Big";
  // A select whose condition is always true hands on all 10000 rows, so each of the 100 levels has
  // the full work to do again: some 10000 x 499 comparisons a level, about 499 million in all. The
  // query is long but valid, so it is stopped by time and not by the parser.
  for (int level = 0; level < 100; ++level) {
    query = "select(" + query + "," + condition + ")";
  }
  return query;
}

// What each student is graded, question by question.
struct Expected {
  // Both fields are kept as text, in the spelling the reports use, so that CSV fields can be
  // compared directly. The JSON reader below turns its numbers into the same spelling first.
  std::string status;
  std::string points;
};

// Holds a key of three questions, a database and four students' folders, all written anew for each
// test, because GoogleTest makes a new fixture object and calls SetUp for every TEST_F. A test may
// therefore overwrite or remove any of these files without touching another test. Tests of the
// four standard students go through grade(); the others build their own arguments for gradeWith().
class Grade : public ::testing::Test {
 protected:
  // The key and the database come first, then the students. Each student is there for particular
  // statuses, and the table `expected` further down has to be changed together with what is
  // written here.
  void SetUp() override {
    writeAll(folder / "db", database());
    fs::create_directories(folder / "key");
    // The model keeps 2,y and 3,z. That is why GTE(a, 2) is right over whole numbers, while GTE(a,
    // 1) brings in 1,x as one extra row.
    writeAll(folder / "key" / "q1.ra", "select(R, GT(a, 1))\npoints: 2\n");
    // The two accepted answers give different rows: the model gives x, y and z, the also: answer
    // just y and z. An answer that matches either of them is ok, which ann's q2 relies on.
    writeAll(folder / "key" / "q2.ra",
             "project(R, b)\n# a select first is as good\n\nalso: project(select(R, GT(a, 1)), "
             "b)\nforbid: product\npoints: 0.5\n");
    // No points: line here, and ann's expected 1 shows what such a question is worth. The name q10
    // matters too: sorted as plain text it would come before q2, so the reports' order shows that
    // numbers in names are compared as numbers.
    writeAll(folder / "key" / "q10.ra", "union(R, S)\nrequire: union\n");
    // ann: right throughout, q2 by the also: answer.
    answers("ann", {{"q1", "select(R, GTE(a, 2))"},
                    {"q2", "project(select(R, GT(a, 1)), b)"},
                    {"q10", "union(S, R)"}});
    // ben: wrong, forbidden by a keyword it uses and by one it lacks.
    answers("ben", {{"q1", "select(R, GTE(a, 1))"},
                    {"q2", "project(select(product(R, S), EQ(a, 1)), b)"},
                    {"q10", "project(R, a, b)"}});
    // cal: an answer that does not parse, one that is missing, and one
    // that is a link to a file outside the folder.
    answers("cal", {{"q1", "select(R, GT(a, 1)"}});
    // The target is a query that parses, so when q2 is reported as an error the cause is the link
    // and not the text behind it.
    writeAll(folder / "secret", "select(R, GT(a, 1))\n");
    // This has to follow the call that writes cal's answers, since that call makes the folder the
    // link is put in.
    fs::create_symlink(folder / "secret", folder / "subs" / "cal" / "q2.ra");
    // dan: a runaway, a column that is not there, and a product past the
    // row limit.
    answers("dan", {{"q1", runaway()},
                    {"q2", "project(select(R, GT(a, 1)), c)"},
                    {"q10", "union(product(Big, R), S)"}});
  }

  // Writes just the files named in the map and leaves others in the folder alone. Giving ann a new
  // q1, for instance, keeps her q2 and q10 from SetUp. The student's folder is made if it is not
  // there yet.
  void answers(const std::string& student, const std::map<std::string, std::string>& files) {
    fs::create_directories(folder / "subs" / student);
    for (const auto& [question, answer] : files) {
      // The added line end completes the answer's last line. An answer with a line break inside it
      // becomes a file of several lines, which the tests of a second query use.
      writeAll(folder / "subs" / student / (question + ".ra"), answer + "\n");
    }
  }

  // Grades the four students of SetUp with the key, the database and a limit of half a second, and
  // puts `options` before the folders. The options must not name --key again, as a second one is
  // refused with exit status 2.
  Outcome grade(std::vector<std::string> options) {
    std::vector<std::string> arguments = {
        "--key", (folder / "key").string(), "--db", (folder / "db").string(), "--timeout", "0.5"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    // The students go in the order in which the map `expected` sorts its names. The numbered
    // points of the TAP report can then be checked by walking that map.
    for (const std::string student : {"ann", "ben", "cal", "dan"}) {
      arguments.push_back((folder / "subs" / student).string());
    }
    return gradeWith(arguments);
  }

  // Student by student, question by question (q1, q2, q10).
  const std::map<std::string, std::vector<Expected>> expected = {
      {"ann", {{"ok", "2"}, {"ok", "0.5"}, {"ok", "1"}}},
      {"ben", {{"wrong", "0"}, {"forbidden", "0"}, {"forbidden", "0"}}},
      {"cal", {{"error", "0"}, {"error", "0"}, {"missing", "0"}}},
      {"dan", {{"limit", "0"}, {"error", "0"}, {"limit", "0"}}},
  };
  // The position of a name here is the index of its grade in each vector of `expected`, so the two
  // must keep the same order. It is also the order in which the reports list the questions.
  const std::vector<std::string> questions = {"q1", "q2", "q10"};

  TemporaryFolder folder;
};

// Grades the same class four times, once in each format, and holds every report to the one table
// `expected`. Each report is read by its own means: JSON objects by member name, CSV by position,
// TAP by line prefix, and the text table as it is printed.
TEST_F(Grade, GivesEveryAnswerItsStatusAndPointsInEachFormat) {
  // A steady clock is used because it does not jump when the system time is set, which would
  // falsify the bound below.
  const auto start = std::chrono::steady_clock::now();
  const Outcome jsonl = grade({"--format", "jsonl", "--jobs", "2"});
  // The runaway is held to its half second; the rest take far less.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  // An assertion and not an expectation, so that a failed run ends the test here with its error
  // text instead of a string of failures from reading an empty report.
  ASSERT_EQ(jsonl.status, 0) << jsonl.err;
  EXPECT_EQ(jsonl.err, "");
  // Keyed by student and question, so the JSON lines may come in any order.
  std::map<std::string, std::map<std::string, Expected>> read;
  for (const std::string& line : linesOf(jsonl.out)) {
    const Json object = JsonReader(line).read();
    const auto text = [&](const std::string& name) {
      return std::get<std::string>(member(object, name).value);
    };
    // std::get throws if the member holds another type, so points written as a quoted string would
    // fail the test here.
    const double points = std::get<double>(member(object, "points").value);
    // The points expected are 0.5 and whole numbers. 0.5 is exact in binary, so comparing with ==
    // is sound, and the cast turns 2.0 into "2" where std::to_string of a double would give
    // "2.000000".
    read[text("student")][text("question")] = {
        text("status"), points == 0.5 ? "0.5" : std::to_string(static_cast<int>(points))};
    // An answer that loses its points must say why, whichever status it has.
    if (text("status") != "ok") {
      EXPECT_NE(text("detail"), "") << line;
    }
  }
  for (const auto& [student, grades] : expected) {
    for (std::size_t q = 0; q < questions.size(); ++q) {
      // Indexing adds an empty entry for an answer the report left out, so a missing line shows up
      // as a status of "" that does not match, with the student and question named.
      const Expected& got = read[student][questions[q]];
      EXPECT_EQ(got.status, grades[q].status) << student << " " << questions[q];
      EXPECT_EQ(got.points, grades[q].points) << student << " " << questions[q];
    }
  }

  const Table csv = readCsv(grade({"--format", "csv"}).out);
  // One header row and 4 x 3 answers make 13 rows. The loop below takes the question from the
  // row's position, which holds only if none is missing or added.
  ASSERT_EQ(csv.size(), 1 + expected.size() * questions.size());
  EXPECT_EQ(csv[0], (std::vector<std::string>{"student", "question", "status", "points", "detail",
                                              "max_points"}));
  // The student is read from the row and the question is worked out from its number: row 6 gives
  // (6 - 1) % 3 = 2, which is q10. A student who is not in the table makes at() throw.
  for (std::size_t row = 1; row < csv.size(); ++row) {
    const Expected& want = expected.at(csv[row][0])[(row - 1) % questions.size()];
    EXPECT_EQ(csv[row][1], questions[(row - 1) % questions.size()]);
    EXPECT_EQ(csv[row][2], want.status) << csv[row][0] << " " << csv[row][1];
    EXPECT_EQ(csv[row][3], want.points) << csv[row][0] << " " << csv[row][1];
  }

  const std::vector<std::string> tap = linesOf(grade({"--format", "tap"}).out);
  ASSERT_GE(tap.size(), 2u);
  EXPECT_EQ(tap[0], "TAP version 14");
  EXPECT_EQ(tap[1], "1..12");
  // Counts on across students, from 1: ann has points 1 to 3, ben 4 to 6, and dan's q10 is 12.
  std::size_t point = 0;
  for (const auto& [student, grades] : expected) {
    for (std::size_t q = 0; q < questions.size(); ++q) {
      const std::string line = std::to_string(++point) + " - " + student + " " + questions[q];
      const bool ok = grades[q].status == "ok";
      // The whole output is searched, because the detail lines of failed points lie between the
      // points. The match is tied to the start of the line, so "ok 4" is not found inside "not ok
      // 4"; ben's q1 has to begin "not ok 4 - ben q1 (".
      const auto found = std::find_if(tap.begin(), tap.end(), [&](const std::string& tapLine) {
        return tapLine.starts_with((ok ? "ok " : "not ok ") + line + " (");
      });
      ASSERT_NE(found, tap.end()) << line;
      // In TAP 14 a failed point may be followed by an indented YAML block that opens with "---".
      // The status is expected as its first entry, so the line after the point and the one after
      // that are checked.
      if (!ok) {
        EXPECT_EQ(*(found + 1), "  ---");
        EXPECT_EQ(*(found + 2), "  status: " + grades[q].status);
      }
    }
  }

  // With no --format the report is the text table. Columns are as wide as their widest entry, and
  // ann's total is 2 + 0.5 + 1 = 3.5.
  const std::string text = grade({}).out;
  EXPECT_TRUE(
      text.starts_with("student | q1 | q2  | q10 | total\n"
                       "--------+----+-----+-----+------\n"
                       "ann     | 2  | 0.5 | 1   | 3.5\n"
                       "ben     | 0  | 0   | 0   | 0\n"))
      << text;
  // Of the four students only ann has q2 right, hence 1 of 4.
  EXPECT_NE(text.find("q2       | 0.5    | 1 of 4\n"), std::string::npos) << text;
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines this macro when the address sanitizer is on. The result is an ordinary constant and
// not a macro, so the test that uses it is compiled in every build and merely skipped in some.
constexpr bool ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang tells of the sanitizer through __has_feature. The question stands in an #if of its own
// because a preprocessor without __has_feature could not parse the call, even after a defined()
// test in the same condition.
constexpr bool ADDRESS_SANITIZER = true;
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif

// An answer that runs out of memory must cost its student that one question and nothing more. The
// check is on the status of the large query and on answers reported after it.
TEST_F(Grade, AnAnswerPastTheMemoryLimitIsALimitAndTheOthersGoOn) {
  if (ADDRESS_SANITIZER) {
    GTEST_SKIP() << "AddressSanitizer's shadow memory passes any limit on a worker's memory";
  }
  // A union of 100 million rows sorts them: far more than 256 MB.
  answers("ann", {{"q1", "union(product(Big, Big), R)"}});
  // product(Big, Big) has 10000 x 10000 = 100 million rows, so the row limit is raised to that
  // very number to keep the product from exceeding it. One job means that no second job is there
  // to carry the rest of the class.
  const Outcome outcome =
      grade({"--format", "csv", "--memory", "256", "--row-limit", "100000000", "--jobs", "1"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const Table rows = readCsv(outcome.out);
  ASSERT_GT(rows.size(), 3u);
  // Row 0 is the header, so rows 1 to 3 are ann's and rows 4 to 6 are ben's. Rows 2 and 4, ann's
  // q2 and ben's q1, must have the grades they get in any other run.
  EXPECT_EQ(rows[1][1], "q1");
  EXPECT_EQ(rows[1][2], "limit") << rows[1][4];
  EXPECT_EQ(rows[2][2], "ok");
  EXPECT_EQ(rows[4][2], "wrong");
}

TEST_F(Grade, WritesFeedbackForEachAnswerThatIsNotOkAndNeverReadsThroughALink) {
  const Outcome outcome = grade({"--feedback", (folder / "feedback").string()});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // The folder is made even for a student who has nothing to be told: is_empty would throw if it
  // were not there.
  EXPECT_TRUE(fs::is_empty(folder / "feedback" / "ann"));  // every answer ok
  // ben's GTE(a, 1) keeps 1,x beside the model's 2,y and 3,z, so nothing is missing and one row is
  // extra. The smallest database that shows the difference is R with the single row 1,x, which
  // ben's query keeps and the model drops.
  const std::string wrong = readAll(folder / "feedback" / "ben" / "q1.txt");
  EXPECT_TRUE(wrong.starts_with("q1: wrong: on " + (folder / "db").string() +
                                ", 0 rows missing and 1 extra\n"))
      << wrong;
  // What raeval diff reports, its smallest counterexample included.
  EXPECT_NE(
      wrong.find("\n+ 1,x\ncounterexample:\nselect(R, GTE(a, 1))\nR(a int, b char(5))\n1,x\n\n"),
      std::string::npos)
      << wrong;
  // The file is compared as a whole, so not a word of what the link points to may appear in it.
  const std::string linked = readAll(folder / "feedback" / "cal" / "q2.txt");
  EXPECT_EQ(linked, "q2: error: not a regular file\n");
  // A question with no answer file gets feedback too, and the text names the file that was looked
  // for.
  EXPECT_EQ(readAll(folder / "feedback" / "cal" / "q10.txt"), "q10: missing: no file q10.ra\n");
  // The answer lacks its last parenthesis. The feedback must quote the line as cal wrote it,
  // indented by two spaces, on a line of its own.
  EXPECT_NE(readAll(folder / "feedback" / "cal" / "q1.txt").find("\n  select(R, GT(a, 1)\n"),
            std::string::npos);
}

// Covers mistakes of whoever runs the grading: options that are missing, malformed or doubled, and
// keys or databases that cannot be used. Each must end with status 2, an error that begins as
// given and nothing on standard output. A bad submission is treated otherwise: it gets a status in
// the report, and the run exits with 0.
TEST_F(Grade, TroubleExitsWith2AndSaysWhat) {
  fs::create_directories(folder / "badkey");
  writeAll(folder / "badkey" / "q1.ra", "R\nforbid: joins\n");
  fs::create_directories(folder / "rules");
  writeAll(folder / "rules" / "q1.ra", "R\npoints: two\n");
  fs::create_directories(folder / "failing");
  // This model parses, but R has no column c, so the mistake shows only when the model is run over
  // the database. The message therefore names the database as well as the line.
  writeAll(folder / "failing" / "q1.ra", "project(R, c)\n");
  const std::string key = (folder / "key").string();
  const std::string db = (folder / "db").string();
  const std::string ann = (folder / "subs" / "ann").string();
  // The arguments are passed as they stand, not through grade(), because most cases leave out or
  // spoil something that grade() supplies. Options may follow a folder and may be written
  // --key=VALUE; the case of --key given twice uses both forms.
  const struct {
    std::vector<std::string> arguments;
    std::string message;  // what standard error begins with
  } cases[] = {
      {{"--db", db, ann}, "raeval: grade needs the key folder: --key KEYDIR\n"},
      {{"--key", key, ann}, "raeval: grade needs a database to grade over"},
      {{"--key", key, "--db", db, "--format", "xml", ann}, "raeval: --format takes one of"},
      {{"--key", key, "--db", db, "--timeout", "0", ann}, "raeval: --timeout takes a number"},
      {{"--key", key, "--db", db, "--jobs", "x", ann}, "raeval: --jobs takes a number"},
      {{"--key", key, "--db", db, ann, "--key=" + key},
       "raeval: --key is given twice, and it takes one value: give it once\n"},
      {{"--key", key, "--db", db, ann, "--memory"}, "raeval: --memory takes a number"},
      {{"--key", key, "--db", db}, "raeval: error: no submissions to grade"},
      {{"--key", (folder / "none").string(), "--db", db, ann},
       "raeval: error: cannot read the key folder"},
      {{"--key", (folder / "badkey").string(), "--db", db, ann},
       "raeval: error: q1.ra, line 2: \"joins\" is no keyword of the query language"},
      {{"--key", (folder / "rules").string(), "--db", db, ann},
       "raeval: error: q1.ra, line 2: points: takes a number"},
      {{"--key", (folder / "failing").string(), "--db", db, ann},
       "raeval: error: q1.ra, line 1: the model answer fails on " + db + ": "},
      {{"--key", key, "--db", (folder / "missing").string(), ann},
       "raeval: error: cannot read database file"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = gradeWith(c.arguments);
    EXPECT_EQ(outcome.status, 2) << c.message;
    EXPECT_TRUE(outcome.err.starts_with(c.message)) << c.message << "\n" << outcome.err;
    // Nothing may be printed before the trouble is found, or a reader of the report could take
    // part of a class for the whole of it.
    EXPECT_EQ(outcome.out, "") << c.message;
  }
}

// The statuses of the students given, as CSV reads them: student, question
// and status of each answer.
std::vector<std::vector<std::string>> statuses(const Outcome& outcome) {
  // Points and detail are dropped, so two runs can be compared even where their details differ.
  // The header row is kept as the first entry, and as it is the same in both runs it does not
  // disturb the comparison.
  std::vector<std::vector<std::string>> rows;
  for (const std::vector<std::string>& row : readCsv(outcome.out)) {
    rows.push_back({row[0], row[1], row[2]});
  }
  return rows;
}

// Submissions made to trip up a reader of files must each come back as an error with its reason,
// while the run itself succeeds. The arguments are built here because grade() always names its own
// four students.
TEST_F(Grade, ReadsNoHostileSubmissionFileAndGoesOn) {
  // eve's folder is a link to ann's; fay's answers are a FIFO, a folder and
  // a file of a byte order mark and a line end.
  fs::create_directory_symlink(folder / "subs" / "ann", folder / "subs" / "eve");
  // A folder with the name of an answer file: the name is found, but there is no text to read.
  fs::create_directories(folder / "subs" / "fay" / "q2.ra");
  // Opening a FIFO for reading blocks until someone opens it for writing, and no one does here. A
  // grader that simply opened q1.ra would hang, so the kind of file has to be known first.
  ASSERT_EQ(mkfifo((folder / "subs" / "fay" / "q1.ra").c_str(), 0600), 0);
  writeAll(folder / "subs" / "fay" / "q10.ra", "\xEF\xBB\xBF\r\n");
  std::vector<std::string> arguments = {
      "--key", (folder / "key").string(), "--db", (folder / "db").string(), "--format", "csv"};
  // The trailing slash of "eve/" matters: the system resolves such a path to the folder behind the
  // link, so a link check on the path as given would see an ordinary folder. Both spellings must
  // be refused alike.
  for (const std::string student : {"eve", "eve/", "fay"}) {
    arguments.push_back((folder / "subs").string() + "/" + student);
    const Outcome outcome = gradeWith(arguments);
    // Taken off again so that each run grades one folder and its rows are always rows 1 to 3.
    arguments.pop_back();
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const Table rows = readCsv(outcome.out);
    ASSERT_EQ(rows.size(), 4u) << student;
    for (std::size_t row = 1; row < rows.size(); ++row) {
      // All three questions of a refused folder are errors, although ann's right answers lie
      // behind eve's link.
      EXPECT_EQ(rows[row][2], "error") << student << " " << rows[row][1];
    }
    if (student != "fay") {
      EXPECT_EQ(rows[1][4], "the submission folder is a symbolic link, which is not followed");
    } else {
      EXPECT_EQ(rows[1][4], "not a regular file");
      EXPECT_EQ(rows[2][4], "not a regular file");
      EXPECT_EQ(rows[3][4], "the query line (the first line of the answer file) is empty");
    }
  }
}

TEST_F(Grade, FeedbackChangesNoGradeAndGoesOnlyWhereItBelongs) {
  const std::string feedback = (folder / "feedback").string();
  // This run without feedback has to come first: it is the measure for the run that writes
  // feedback.
  const Outcome without = grade({"--format", "csv"});
  // A file left for an answer that is ok now goes; a link in the way of one
  // is not written through.
  fs::create_directories(folder / "feedback" / "ann");
  // ann's q1 is right, so this stands for feedback left from an earlier grading. Kept, it would
  // tell her that an ok answer is wrong.
  writeAll(folder / "feedback" / "ann" / "q1.txt", "q1: wrong\n");
  fs::create_directories(folder / "feedback" / "ben");
  writeAll(folder / "elsewhere", "keep\n");
  // ben's q1 is wrong, so feedback for it has to be written at exactly this path, which leads to
  // another file.
  fs::create_symlink(folder / "elsewhere", folder / "feedback" / "ben" / "q1.txt");
  const Outcome with = grade({"--format", "csv", "--feedback", feedback});
  ASSERT_EQ(with.status, 0) << with.err;
  EXPECT_EQ(statuses(with), statuses(without));
  EXPECT_FALSE(fs::exists(folder / "feedback" / "ann" / "q1.txt"));
  EXPECT_EQ(readAll(folder / "elsewhere"), "keep\n");
  // This text is read at the path that was a link, while the file the link led to still says
  // "keep". The link itself must therefore have been replaced by a file.
  EXPECT_TRUE(readAll(folder / "feedback" / "ben" / "q1.txt").starts_with("q1: wrong: "));

  // A student's folder that is a link, or a file where the folder should
  // be, stops the grading before it starts.
  fs::remove_all(folder / "feedback" / "ben");
  // The old folder is removed first because a link cannot be made at a path that is taken.
  // Followed, this link would put ben's feedback among the submissions.
  fs::create_directory_symlink(folder / "subs", folder / "feedback" / "ben");
  const Outcome linked = grade({"--feedback", feedback});
  EXPECT_EQ(linked.status, 2);
  EXPECT_TRUE(linked.err.starts_with("raeval: error: the feedback folder ")) << linked.err;
  EXPECT_EQ(linked.out, "");
  // An empty file at the path given for the feedback folder itself, so the folder cannot be made.
  writeAll(folder / "file", "");
  const Outcome blocked = grade({"--feedback", (folder / "file").string()});
  EXPECT_EQ(blocked.status, 2);
  EXPECT_TRUE(blocked.err.starts_with("raeval: error: cannot make the feedback folder"))
      << blocked.err;
}

// Each key here could be read in some way, but would grade students unfairly or leave two rules at
// odds. Such a key must stop the run with status 2 before any report, even though ann's submission
// is in order.
TEST_F(Grade, AKeyThatWouldMisgradeIsAnErrorBeforeAnyAnswerIsGraded) {
  const struct {
    std::map<std::string, std::string> files;
    std::string message;  // what standard error begins with, after "raeval: error: "
  } cases[] = {
      {{{"q1.ra", "select(R, gte(a, 1))\n"}},
       "q1.ra, line 1: the model answer has an unknown comparison, so every answer would be "
       "graded against a false condition: the comparison \"gte(a, 1)\" is unknown, and false for "
       "every row: write GTE(a, 1): "},
      {{{"q1.ra", "select(R, a >= 1)\n"}}, "q1.ra, line 1: the model answer has an unknown"},
      {{{"q1.ra", "R\n# the same\nalso: select(R, LIKE(b, x))\n"}},
       "q1.ra, line 3: the also: answer has an unknown comparison"},
      {{{"q1.ra", "project(product(R, S), a)\nforbid: product\n"}},
       "q1.ra, line 1: the model answer uses product, which this question forbids, so an answer "
       "written like it would be forbidden"},
      {{{"q1.ra", "R\nrequire: select\n"}},
       "q1.ra, line 1: the model answer does not use select, which this question requires"},
      {{{"q1.ra", "minus(R, project(R, a))\n"}},
       "q1.ra, line 1: the model answer is no relational algebra: the operands of minus have "
       "different columns"},
      {{{"q1.ra", "R\nalso: union(R, project(S, a))\n"}},
       "q1.ra, line 2: the also: answer is no relational algebra"},
      {{{"q1.ra", "R\npoints: 2\npoints: 3\n"}},
       "q1.ra, line 3: \"points:\" is given on line 2 too: keep one of them"},
      {{{"q1.ra", "R\nbag\nbag\n"}}, "q1.ra, line 3: \"bag\" is given on line 2 too"},
      {{{"q1.ra", "R\nordered\nbag\n"}}, "q1.ra, line 3: bag and ordered compare rows in two ways"},
      {{{"q1.ra", "R\n"}, {"all.rules", "points: 2\nalso: S\n"}},
       "all.rules, line 2: also: gives another answer to one question"},
      {{{"q1.ra", "R\n"}, {"all.rules", "lenient\nlenient\n"}},
       "all.rules, line 2: \"lenient\" is given on line 1 too"},
  };
  for (const auto& c : cases) {
    const fs::path key = folder / "mistaken";
    // Each case starts from an empty key folder. Without this an all.rules left by one case would
    // apply to the next and change which mistake is found.
    fs::remove_all(key);
    fs::create_directories(key);
    for (const auto& [name, text] : c.files) {
      writeAll(key / name, text);
    }
    const Outcome outcome = gradeWith({"--key", key.string(), "--db", (folder / "db").string(),
                                       (folder / "subs" / "ann").string()});
    EXPECT_EQ(outcome.status, 2) << c.message;
    EXPECT_TRUE(outcome.err.starts_with("raeval: error: " + c.message)) << c.message << "\n"
                                                                        << outcome.err;
    EXPECT_EQ(outcome.out, "") << c.message;
  }
}

// Points are counted in whole millionths, and the sum over all questions has to fit a signed
// 64-bit number. A key that passes this bound is refused as a whole.
TEST_F(Grade, AKeyWhosePointsNoTotalCanHoldIsAnError) {
  const fs::path key = folder / "huge";
  fs::create_directories(key);
  // 9224 questions of the most points one may have: more than 2^63 millionths.
  for (int question = 0; question < 9224; ++question) {
    writeAll(key / ("q" + std::to_string(question) + ".ra"), "R\npoints: 999999999.999999\n");
  }
  const Outcome outcome = gradeWith({"--key", key.string(), "--db", (folder / "db").string(),
                                     (folder / "subs" / "ann").string()});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_TRUE(outcome.err.starts_with(
      "raeval: error: the questions' points add up to more than a total can hold"))
      << outcome.err;
}

// A key with the small irregularities of everyday files has to work, and what is passed over or
// doubtful in it has to be said once on standard error. The test checks the grades first, then
// that text to the letter, and then that --no-warnings silences all of it.
TEST_F(Grade, ReadsAKeyAsATeacherWritesItAndSaysWhatItPassesOver) {
  const fs::path key = folder / "written";
  fs::create_directories(key);
  // CRLF line ends; all.rules, whose points q2 replaces; a union of unlike
  // columns the question lets be graded by its rows; a warning of the model.
  writeAll(key / "q1.ra", "select(R, GT(a, 1))\r\nforbid: union\r\n");
  // Its own points: take the place of the 2 in all.rules, but the forbid: there still holds for
  // it. A rule given in the question replaces the common one of its kind, not the whole of
  // all.rules.
  writeAll(key / "q2.ra", "project(R, b)\npoints: 3\n");
  // The operands have one column and two, which is an error in a key without this rule. With
  // lenient the question is graded by its rows, and the difference in columns is told as a
  // warning.
  writeAll(key / "q3.ra", "minus(project(R, a), S)\nlenient\n");
  // EQ(1, 1) holds for every row, so the model is R in other words and amy's plain R is right. The
  // key is usable, hence a warning and not an error.
  writeAll(key / "q4.ra", "select(R, EQ(1, 1))\n");
  writeAll(key / "all.rules", "# every question\r\npoints: 2\r\nforbid: product\r\n");
  // This file and q6 do not end in .ra and are named in the warning. The hidden file .q1.ra.swp is
  // not: the message counts two files.
  writeAll(key / "q5.txt", "R\n");
  writeAll(key / "q6", "R\n");
  writeAll(key / ".q1.ra.swp", "");
  answers("amy", {{"q1", "select(R, GT(a, 1))"},
                  {"q2", "project(select(product(R, S), GT(a, 0)), b)"},
                  {"q3", "minus(project(R, a), S)"},
                  {"q4", "R"}});
  const Outcome outcome = gradeWith({"--key", key.string(), "--db", (folder / "db").string(),
                                     "--format", "csv", (folder / "subs" / "amy").string()});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const Table rows = readCsv(outcome.out);
  // The header and one row for each of q1 to q4; the two files passed over add none.
  ASSERT_EQ(rows.size(), 5u) << outcome.out;
  EXPECT_EQ(rows[1][2], "ok");
  EXPECT_EQ(rows[1][3], "2");                        // all.rules's points
  EXPECT_EQ(rows[2][2], "forbidden") << rows[2][4];  // all.rules's forbid:
  EXPECT_EQ(rows[3][2], "ok") << rows[3][4];         // lenient: graded by its rows
  EXPECT_EQ(rows[4][2], "ok") << rows[4][4];
  // The whole of standard error is compared, so the order counts as well: first the folder, then
  // each question with its model quoted and the doubtful part underlined by carets.
  EXPECT_EQ(outcome.err,
            "raeval: warning: the key folder \"" + key.string() +
                "\" holds 2 files that are no question, and not graded: \"q5.txt\", \"q6\"; a "
                "question is a file NAME.ra, and all.rules holds rules for every question\n"
                "raeval: q3.ra:\n"
                "raeval: warning: the operands of minus have different columns, (a int) and (a "
                "int, b char(5)); the second one's rows are read under the first one's columns\n"
                "  minus(project(R, a), S)\n        ^^^^^^^^^^^^^^^^\n"
                "raeval: q4.ra:\n"
                "raeval: warning: this comparison names no column of its relation, so it has the "
                "same value for every row (the columns are \"a\", \"b\")\n"
                "  select(R, EQ(1, 1))\n               ^^^^\n");
  const Outcome quiet = gradeWith({"--key", key.string(), "--db", (folder / "db").string(),
                                   "--no-warnings", (folder / "subs" / "amy").string()});
  EXPECT_EQ(quiet.err, "");
}

// Separates answers that are refused from one that is merely odd. An unknown comparison or unlike
// columns give an error, while a condition that is always true leaves the rows as they are and so
// leaves the grade as it is.
TEST_F(Grade, AnAnswerThatIsNoAlgebraOrComparesUnknownlyIsAnErrorThatSaysWhy) {
  // The lower-case gte is not known as a comparison. In q2 R has two columns and project(S, a)
  // one. In q10 the select keeps all of S, so the union has the model's rows.
  answers("amy", {{"q1", "select(R, gte(a, 2))"},
                  {"q2", "project(minus(R, project(S, a)), b)"},
                  {"q10", "union(R, select(S, EQ(1, 1)))"}});
  std::vector<std::string> arguments = {"--key",
                                        (folder / "key").string(),
                                        "--db",
                                        (folder / "db").string(),
                                        "--format",
                                        "jsonl",
                                        "--feedback",
                                        (folder / "feedback").string(),
                                        (folder / "subs" / "amy").string()};
  const Outcome outcome = gradeWith(arguments);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // Taken in the order of the lines, so entries 0, 1 and 2 are q1, q2 and q10.
  std::vector<std::pair<std::string, std::string>> read;  // status and detail
  for (const std::string& line : linesOf(outcome.out)) {
    const Json object = JsonReader(line).read();
    read.emplace_back(std::get<std::string>(member(object, "status").value),
                      std::get<std::string>(member(object, "detail").value));
  }
  ASSERT_EQ(read.size(), 3u) << outcome.out;
  EXPECT_EQ(read[0].first, "error");
  EXPECT_TRUE(read[0].second.starts_with(
      "the comparison \"gte(a, 2)\" is unknown, and false for every row: write GTE(a, 2)"))
      << read[0].second;
  EXPECT_EQ(read[1].first, "error");
  EXPECT_TRUE(
      read[1].second.starts_with("not relational algebra: the operands of minus have "
                                 "different columns, (a int, b char(5)) and (a int)"))
      << read[1].second;
  // A warning that does not change the answer's rows changes no status.
  EXPECT_EQ(read[2].first, "ok");
  EXPECT_TRUE(read[2].second.starts_with("warning: this comparison names no column"))
      << read[2].second;
  // The feedback file holds what the program itself prints for the query, beyond the sentence in
  // the report's detail.
  const std::string unknown = readAll(folder / "feedback" / "amy" / "q1.txt");
  EXPECT_NE(unknown.find("SYNTAX ERROR! - unknown comparison: \"gte(a, 2)\"\n"), std::string::npos)
      << unknown;
  // An ok answer gets a feedback file when there is a warning to tell. An ok answer without one
  // gets no file, as with ann in the feedback test.
  EXPECT_NE(
      readAll(folder / "feedback" / "amy" / "q10.txt").find("  union(R, select(S, EQ(1, 1)))"),
      std::string::npos);
}

// Each case replaces amy's folder and looks at q1 alone. The detail should tell a student what to
// change in the file, so the tests look for that advice and not just for the status.
TEST_F(Grade, TellsInTheDetailWhatTheProgramSaysOfTheAnswerFile) {
  const struct {
    std::map<std::string, std::string> files;  // of amy's folder
    std::string status;
    // Looked for anywhere in the detail, since other text may stand before or after it.
    std::string detail;  // what the detail of q1 holds
  } cases[] = {
      {{{"q1.ra", "# my answer\nselect(R, GT(a, 1))\n"}},
       "error",
       "looks like a comment (it begins with \"#\"); an answer file has no comments; line 2 "
       "holds a query: the query must be line 1"},
      {{{"q1.ra", "select(R,\n       GT(a, 1))\n"}}, "error", "the query must be one line"},
      {{{"q1.ra", std::string("\xFF\xFEs\0e\0l\0", 8)}},
       "error",
       "the answer file is UTF-16 text (it begins with a UTF-16 byte order mark); save it as "
       "UTF-8"},
      {{{"q1.ra", "select(R,\tGT(a, 1))\n"}},
       "error",
       "it holds a tab (U+0009), which the query language reads as no blank"},
      {{{"q1.ra", "project(R,\ta)\n"}}, "error", "\"\\x09a\" holds a tab (U+0009)"},
      // Only line 1 is the answer: the try below it is told, not graded.
      {{{"q1.ra", "select(R, GT(a, 1))\nselect(R, GT(a, 5))\n"}},
       "ok",
       "warning: line 2 is a query too, but only line 1 is read as the query"},
      {{{"Q1.ra", "R\n"}, {"q1.txt", "R\n"}, {"q1.ra.txt", "R\n"}, {"hw3/q1.ra", "R\n"}},
       "missing",
       "no file q1.ra; the folder holds \"Q1.ra\", \"hw3/q1.ra\", \"q1.ra.txt\", \"q1.txt\": "
       "the answer is to be named \"q1.ra\", in the folder itself"},
  };
  for (const auto& c : cases) {
    const fs::path amy = folder / "subs" / "amy";
    // Clears the files of the case before. A q1.ra left over would turn the last case, which is
    // about an answer under wrong names, into an ordinary grade.
    fs::remove_all(amy);
    for (const auto& [name, text] : c.files) {
      // The name hw3/q1.ra lies in a folder of its own, which must exist before the file is
      // written; for the other names this is amy's folder itself.
      fs::create_directories((amy / name).parent_path());
      writeAll(amy / name, text);
    }
    const Outcome outcome = gradeWith({"--key", (folder / "key").string(), "--db",
                                       (folder / "db").string(), "--format", "csv", amy.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const Table rows = readCsv(outcome.out);
    ASSERT_GT(rows.size(), 1u);
    EXPECT_EQ(rows[1][2], c.status) << c.detail;
    EXPECT_NE(rows[1][4].find(c.detail), std::string::npos) << rows[1][4];
  }
}

// Answers written otherwise that are the same query are graded as one, and
// each answer's detail still quotes its own text.
TEST_F(Grade, GradesAnswersOfOneQueryAlikeAndTellsEachInItsOwnWords) {
  // An empty detail means that the report's field must be empty too, not that it goes unchecked.
  // The capital Y matches no b of R, so the query of hal and ida gives no rows and the model's 2,y
  // and 3,z are both missing.
  const struct {
    std::string student, answer, status, detail;
  } cases[] = {
      {"eve", "select(R, GT(a, 1))", "ok", ""},
      {"fay", "select( R ,GT(a,1) )", "ok", ""},
      {"gus", "select(R,GT( a , 1 ))\nselect(R, GT(a, 5))", "ok", "line 2 is a query too"},
      // The same wrong query twice: each feedback shows its own line.
      {"hal", "select(R, AND(GT(a, 1), EQ(b, Y)))", "wrong", "2 rows missing"},
      {"ida", "select(R,AND(GT(a,1),EQ(b,Y)))", "wrong", "2 rows missing"},
  };
  std::vector<std::string> arguments = {"--key",      (folder / "key").string(),
                                        "--db",       (folder / "db").string(),
                                        "--format",   "csv",
                                        "--feedback", (folder / "feedback").string()};
  for (const auto& c : cases) {
    answers(c.student, {{"q1", c.answer}});
    arguments.push_back((folder / "subs" / c.student).string());
  }
  const Outcome outcome = gradeWith(arguments);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const Table rows = readCsv(outcome.out);
  for (const auto& c : cases) {
    // The row is found by name because q2 and q10, which these students did not hand in, have rows
    // as well. The size is tested first so that a short row is passed over instead of being read
    // past its end.
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const std::vector<std::string>& r) {
      return r.size() > 4 && r[0] == c.student && r[1] == "q1";
    });
    ASSERT_NE(row, rows.end()) << c.student;
    EXPECT_EQ((*row)[2], c.status) << c.student;
    if (c.detail.empty()) {
      EXPECT_EQ((*row)[4], "") << c.student;
    } else {
      EXPECT_NE((*row)[4].find(c.detail), std::string::npos) << c.student << ": " << (*row)[4];
    }
    if (c.status == "wrong") {
      const std::string feedback = readAll(folder / "feedback" / c.student / "q1.txt");
      // The line breaks on both sides make sure that the answer stands as a whole line in its
      // author's own spacing. If one result served both students with its text, hal or ida would
      // be shown the other's line.
      EXPECT_NE(feedback.find("\n  " + c.answer + "\n"), std::string::npos)
          << c.student << ": " << feedback;
    }
  }
}

// A question's operators, or every question's in all.rules, forbid the
// others; a model that breaks them is a mistake of the key.
TEST_F(Grade, HoldsAnswersToTheOperatorsOfTheirQuestion) {
  writeAll(folder / "key" / "all.rules", "operators: core\n");
  // This question's own list replaces the one from all.rules, while q1 and q2 stay with core. The
  // same operator can so be allowed in one question and forbidden in the next.
  writeAll(folder / "key" / "q10.ra", "union(R, S)\noperators: core,intersect\n");
  // The q10 answer puts the shared row 3,z together with the rows that are not shared, 1,x, 2,y
  // and 4,w. That is union(R, S) again, written with the intersect that the question allows.
  answers("jo", {{"q1", "select(R, GT(a, 1))"},
                 {"q2", "project(join(R, S), b)"},
                 {"q10", "union(intersect(R, S), minus(union(R, S), intersect(R, S)))"}});
  const Outcome outcome =
      gradeWith({"--key", (folder / "key").string(), "--db", (folder / "db").string(), "--format",
                 "csv", (folder / "subs" / "jo").string()});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const Table rows = readCsv(outcome.out);
  ASSERT_EQ(rows.size(), 4u) << outcome.out;
  EXPECT_EQ(rows[1][2], "ok");
  EXPECT_EQ(rows[2][2], "forbidden");
  EXPECT_EQ(rows[2][4], "uses join, which is not among this question's operators (core)");
  EXPECT_EQ(rows[3][2], "ok");
  // Without an operators: line of its own q10 falls back to core, and its model uses intersect.
  // The key then contradicts itself, which is an error of the run and not a grade for jo.
  writeAll(folder / "key" / "q10.ra", "intersect(R, S)\n");
  const Outcome badKey = gradeWith({"--key", (folder / "key").string(), "--db",
                                    (folder / "db").string(), (folder / "subs" / "jo").string()});
  EXPECT_EQ(badKey.status, 2);
  EXPECT_NE(badKey.err.find("q10.ra, line 1: the model answer uses intersect, which is not among "
                            "this question's operators (core)"),
            std::string::npos)
      << badKey.err;
}

// A student is known by the last part of the folder's path, whatever characters it has. Two
// folders with the same last part, or a path that ends in no name, must be told apart as errors
// without stopping the rest.
TEST_F(Grade, GradesEveryFolderNamedByOnePartOfAPathAndTellsTheRestApart) {
  // Spaces and underscores, letters beyond ASCII as UTF-8 bytes, a leading dash and a leading dot.
  // The dash is no option here, since the argument begins with the path before it.
  const std::vector<std::string> names = {"First Last_12345_assignsubmission_file_", "jos\xc3\xa9",
                                          "-dash", ".dot"};
  for (const std::string& name : names) {
    answers(name, {{"q1", "select(R, GT(a, 1))"}});
  }
  fs::create_directories(folder / "other" / "ann");
  std::vector<std::string> arguments = {"--key",      (folder / "key").string(),
                                        "--db",       (folder / "db").string(),
                                        "--format",   "csv",
                                        "--feedback", (folder / "feedback").string()};
  for (const std::string& name : names) {
    arguments.push_back((folder / "subs" / name).string());
  }
  // The order of these three fixes the rows checked below: with four names before them they are
  // folders 4, 5 and 6, counted from 0.
  arguments.push_back((folder / "subs" / "ann").string());
  arguments.push_back((folder / "other" / "ann").string());
  arguments.push_back((folder / "subs" / "..").string());
  const Outcome outcome = gradeWith(arguments);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const Table rows = readCsv(outcome.out);
  // Seven folders with three questions each and the header make 22 rows: the two refused folders
  // get their rows like the others.
  ASSERT_EQ(rows.size(), 1 + 7 * 3u) << outcome.out;
  // Folder s has its q1 in row 1 + 3 * s, so the third name is found in row 7.
  for (std::size_t s = 0; s < names.size(); ++s) {
    EXPECT_EQ(rows[1 + 3 * s][0], names[s]);
    EXPECT_EQ(rows[1 + 3 * s][2], "ok") << names[s];
    EXPECT_EQ(readAll(folder / "feedback" / names[s] / "q2.txt"), "q2: missing: no file q2.ra\n");
  }
  // The first folder keeps the name and its grades. The second is refused, as both would stand
  // under "ann" in the report and share the folder feedback/ann.
  EXPECT_EQ(rows[1 + 3 * 4][2], "ok");  // the first ann
  EXPECT_EQ(rows[1 + 3 * 5][2], "error");
  EXPECT_TRUE(rows[1 + 3 * 5][4].starts_with("another submission folder is named \"ann\" too"))
      << rows[1 + 3 * 5][4];
  // The last part of this path is "..", which leads to a folder but is not the name of one.
  EXPECT_EQ(rows[1 + 3 * 6][2], "error");
  EXPECT_NE(rows[1 + 3 * 6][4].find(" names no student: "), std::string::npos);
}

// Grades over a visible and a hidden database in every format, gathers all that was written, and
// searches it for the hidden file's name and one of its fields. What a student may see of the
// visible database is checked at the end with ben.
TEST_F(Grade, KeepsAHiddenDatabaseAndTheModelsRowsFromEveryReportAndFeedback) {
  // Only on the hidden database does hid's q1 differ from the model,
  // select(R, GT(a, 1)): it holds a row that NEQ(a, 1) keeps too.
  answers("hid", {{"q1", "select(R, NEQ(a, 1))"}});
  // Over the visible R both NEQ(a, 1) and GT(a, 1) keep 2,y and 3,z. Here the row with a = 0 is
  // kept by the first and dropped by the second, so this database alone makes hid's q1 wrong. S
  // and Big are included because the other answers and models name them.
  writeAll(folder / "secret-rows.db",
           "R(a int, b char(5))\n1,x\n2,y\n0,SECRETFIELD\n\nS(a int, b char(5))\n3,z\n\n"
           "Big(a int, b char(8))\n1,w\n");
  const std::string hidden = (folder / "secret-rows.db").string();
  const std::string feedback = (folder / "feedback").string();
  // Holds the reports in the order of the formats, then the feedback files. The index used below
  // for jsonl depends on that order.
  std::vector<std::string> written;
  for (const std::string format :
       {"text", "jsonl", "csv", "tap", "gradebook", "gradescope", "prairielearn"}) {
    std::vector<std::string> arguments = {"--key",
                                          (folder / "key").string(),
                                          "--db",
                                          (folder / "db").string(),
                                          "--hidden-db",
                                          hidden,
                                          "--format",
                                          format,
                                          "--feedback",
                                          feedback,
                                          "--no-expected-rows",
                                          "--timeout",
                                          "0.5"};
    // These two formats are run with one submission, so the loop below stops after hid, whose
    // difference is the hidden one.
    const bool one = format == "gradescope" || format == "prairielearn";
    for (const std::string student : {"hid", "ben"}) {
      arguments.push_back((folder / "subs" / student).string());
      if (one) {
        break;
      }
    }
    const Outcome outcome = gradeWith(arguments);
    ASSERT_EQ(outcome.status, 0) << format << "\n" << outcome.err;
    written.push_back(outcome.out);
  }
  for (const auto& entry : fs::recursive_directory_iterator(folder / "feedback")) {
    if (entry.is_regular_file()) {
      written.push_back(readAll(entry.path()));
    }
  }
  // Entry 1 is the jsonl report, as text comes first in the list. A format put before it would
  // shift the index.
  const std::string jsonl = written[1];
  // The student is told that a hidden database makes the difference, but nothing that would
  // identify its rows.
  EXPECT_NE(jsonl.find("on a hidden database, it differs from every accepted answer"),
            std::string::npos)
      << jsonl;
  for (const std::string& text : written) {
    EXPECT_EQ(text.find("secret-rows"), std::string::npos) << text;
    EXPECT_EQ(text.find("SECRETFIELD"), std::string::npos) << text;
  }
  // ben's q1 is wrong on the visible database: its counterexample stays, but
  // the model answer's rows are only counted.
  const std::string ben = readAll(folder / "feedback" / "ben" / "q1.txt");
  EXPECT_NE(ben.find("counterexample:\n"), std::string::npos) << ben;
  // On the counterexample, R with just 1,x, the model keeps nothing. The count is given where its
  // rows would otherwise be listed.
  EXPECT_NE(ben.find("the model answer gives 0 rows\n"), std::string::npos) << ben;
  // A line that begins with "- " would be a row of the model that the answer lacks, which
  // --no-expected-rows holds back.
  EXPECT_EQ(ben.find("- 2,y"), std::string::npos) << ben;
}

TEST(GradeKey, ReadsPointsExactlyAndOrdersQuestionsAsNumbersCount) {
  // Points are written back in their shortest form, without leading or trailing zeros, so 1.250
  // comes back as 1.25 and 007 as 7. Six decimals are the finest step.
  for (const auto& [text, points] : std::vector<std::pair<std::string, std::string>>{
           {"2", "2"}, {"0.5", "0.5"}, {"1.250", "1.25"}, {"007", "7"}, {"0.000001", "0.000001"}}) {
    ASSERT_TRUE(Points::read(text)) << text;
    EXPECT_EQ(Points::read(text)->text(), points);
  }
  // Digits are needed on both sides of the point, and signs, exponents and commas are refused.
  // 0.0000001 has a seventh decimal and is refused, not rounded to 0.
  for (const std::string bad : {"", "-1", "1.", ".5", "1e3", "0.0000001", "two", "1,5"}) {
    EXPECT_FALSE(Points::read(bad)) << bad;
  }
  // In binary floating point this sum prints as 0.30000000000000004 at full precision. Exact
  // thousands of small grades need the whole millionths used here.
  EXPECT_EQ((*Points::read("0.1") + *Points::read("0.2")).text(), "0.3");
  const Points most = *Points::read("999999999.999999");
  Points total;
  // After 9223 additions the total is 9222999999999990777 millionths, still below 2^63 - 1 =
  // 9223372036854775807. One more would pass it, and plus() then returns no value, which is what
  // the next check expects; within the loop each sum must exist to be dereferenced.
  for (int question = 0; question < 9223; ++question) {
    total = *total.plus(most);
  }
  EXPECT_FALSE(total.plus(most));

  const TemporaryFolder folder;
  // Written out of order on purpose. The file notes.txt.ra is a question as well: just the last
  // .ra is taken off, so its name is notes.txt.
  for (const std::string name : {"q10", "q2", "q1", "a", "notes.txt"}) {
    writeAll(folder / (name + ".ra"), "R\n");
  }
  std::vector<std::string> names;
  // The loop binds to a member of the key that readKey returns, which keeps a temporary key alive
  // until the loop ends.
  for (const Question& question : readKey(folder.get().string()).questions) {
    names.push_back(question.name);
  }
  // Runs of digits count as numbers, so q2 comes before q10; the letters decide between the
  // others.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "notes.txt", "q1", "q2", "q10"}));
}

// Goes through the raeval program itself and not gradeCommand, to show that the word grade leads
// there. The paths are relative to the folder given to runRaeval.
TEST_F(Grade, IsTheSubcommandThatAFirstArgumentGradeNames) {
  const Outcome outcome =
      runRaeval(folder, "grade --key key --db db --format csv --timeout 0.5 subs/ann subs/ben");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(
      outcome.out.starts_with("student,question,status,points,detail,max_points\nann,q1,ok,2,,2\n"))
      << outcome.out;
  const Outcome help = runRaeval(folder, "grade --help");
  EXPECT_EQ(help.status, 0);
  // The help goes to standard output with status 0 and must be the usage text exactly, with
  // nothing before or after it.
  EXPECT_EQ(help.out, std::string(GRADE_USAGE));
}

}  // namespace
}  // namespace raeval
