#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/grade/Grading.h"
#include "driver/grade/Key.h"
#include "store/files/Source.h"

namespace raeval {

// A class graded: each student's grade for each question.
struct GradedClass {
  const std::vector<Question>& questions;
  std::vector<std::string> students;
  std::vector<std::vector<Grade>> grades;  // [student][question]

  // The question's points for an ok answer, none for another.
  Points pointsOf(std::size_t student, std::size_t question) const;
};

// The forms of a grading report: a table for a person, JSON Lines and CSV
// for a program or a spreadsheet, TAP for a test harness, the results file
// of an autograding platform (Gradescope, PrairieLearn), and a gradebook to
// import into a spreadsheet or a learning system.
enum class ReportFormat { Text, Jsonl, Csv, Tap, Gradescope, PrairieLearn, Gradebook };

// The format of that name ("text", "jsonl", "csv", "tap", "gradescope",
// "prairielearn", "gradebook"); none for another.
std::optional<ReportFormat> reportFormatNamed(std::string_view name);
// The names of the formats, separated by ", ", for messages.
std::string reportFormatNames();

// Whether the format reports one submission alone: the platforms whose
// results file it is run their grader once for each student, with that
// student's files in one folder.
bool reportsOneSubmission(ReportFormat format);

// The report of `graded` in `format`. Student names and details that are
// not UTF-8 are shown with utf8Escaped, but in JSON, where jsonString makes
// each such byte U+FFFD.
// - text: a table of students by questions, each answer's points and each
//   student's total, then a table of how many answered each question right;
// - jsonl: an object a line, with "student", "question", "status",
//   "points", "max_points" (the question's points) and "detail";
// - csv: the columns student, question, status, points, detail, max_points,
//   under a header row (max_points last, so that a reader of the first five
//   by place reads them still);
// - tap: TAP version 14, a test point for each student and question, its
//   description "STUDENT QUESTION (P of M points)", and a YAML block with
//   the status, points, max_points and detail of each that is not ok;
// - gradescope, prairielearn: the results file of one submission (`graded`
//   holds one student), a test for each question;
// - gradebook: CSV, a row a student, a column a question with the points,
//   then the total, each header naming the column's maximum: "q1 (2)".
std::string gradeReport(const GradedClass& graded, ReportFormat format);

// Writes `report` to the file at `path`, whole or not at all (see
// OutputFile), or, with no path, to `out`.
void writeReport(const std::string& report, const std::optional<std::string>& path,
                 const Sink& out);

}  // namespace raeval
