#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/grade/Grading.h"
#include "driver/grade/Key.h"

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
// for a program or a spreadsheet, TAP for a test harness.
enum class ReportFormat { Text, Jsonl, Csv, Tap };

// The format of that name ("text", "jsonl", "csv", "tap"); none for another.
std::optional<ReportFormat> reportFormatNamed(std::string_view name);

// The report of `graded` in `format`:
// - text: a table of students by questions, each answer's points and each
//   student's total, then a table of how many answered each question right;
// - jsonl: an object a line, with "student", "question", "status",
//   "points" and "detail";
// - csv: the same columns, under a header row;
// - tap: TAP version 14, a test point for each student and question, with
//   the status, points and detail of each that is not ok.
std::string gradeReport(const GradedClass& graded, ReportFormat format);

}  // namespace raeval
