/*
 * Turns a graded class into report text in one of four forms. gradeReport picks the form: the text
 * form builds two aligned tables, while the other three hand eachAnswer a small function that
 * writes one answer, and put their own header before what it returns where they have one. Points
 * come from pointsOf in all forms, so the tables and the records agree on what an answer earned.
 * The code reads the grades by student and then question, and relies on that grid being full.
 */
#include "driver/grade/Reports.h"

#include "store/files/Writers.h"

namespace raeval {

// Both indexes are used unchecked, so grades needs a row for each student and a grade for each
// question. There is no part credit: an ok answer to a question worth 0.5 earns 0.5, one with
// another status earns zero.
Points GradedClass::pointsOf(std::size_t student, std::size_t question) const {
  return grades[student][question].status == Status::Ok ? questions[question].points : Points();
}

std::optional<ReportFormat> reportFormatNamed(std::string_view name) {
  if (name == "text") {
    return ReportFormat::Text;
  }
  if (name == "jsonl") {
    return ReportFormat::Jsonl;
  }
  if (name == "csv") {
    return ReportFormat::Csv;
  }
  if (name == "tap") {
    return ReportFormat::Tap;
  }
  // Names are compared whole and by case, so "CSV" and "json" both end here.
  return std::nullopt;
}

namespace {

// A column of an aligned table, named `name`.
Column headed(const std::string& name) {
  return Column(name + " int");
}

std::string textReport(const GradedClass& graded) {
  const std::size_t count = graded.questions.size();
  Columns columns{headed("student")};
  for (const Question& question : graded.questions) {
    columns.push_back(headed(question.name));
  }
  columns.push_back(headed("total"));
  // With two questions the columns are 0 for the student, 1 and 2 for the questions and 3 for the
  // total, hence c - 1 as the question's index.
  std::string text = alignedTable(
      columns, graded.students.size(),
      [&](std::size_t s, std::size_t c) {
        if (c == 0) {
          return graded.students[s];
        }
        if (c <= count) {
          return graded.pointsOf(s, c - 1).text();
        }
        // Added as Points, not as floating point: 0.1 and 0.2 are 100000 and 200000 millionths and
        // make exactly 0.3.
        Points total;
        for (std::size_t q = 0; q < count; ++q) {
          total = total + graded.pointsOf(s, q);
        }
        return total.text();
      },
      0);
  text += "\n";
  text += alignedTable(
      {headed("question"), headed("points"), headed("right")}, count,
      [&](std::size_t q, std::size_t c) {
        if (c == 0) {
          return graded.questions[q].name;
        }
        if (c == 1) {
          return graded.questions[q].points.text();
        }
        // Goes down one question's column of the grid, over all students.
        std::size_t right = 0;
        for (const std::vector<Grade>& grades : graded.grades) {
          right += grades[q].status == Status::Ok ? 1 : 0;
        }
        return std::to_string(right) + " of " + std::to_string(graded.students.size());
      },
      0);
  return text;
}

// Each answer, student by student, as `line` writes it.
template <class Line>
std::string eachAnswer(const GradedClass& graded, Line line) {
  std::string text;
  std::size_t number = 0;
  for (std::size_t s = 0; s < graded.students.size(); ++s) {
    for (std::size_t q = 0; q < graded.questions.size(); ++q) {
      // The number starts at 1 and runs on across students: with three questions, the second
      // student's first answer is number 4.
      text += line(++number, graded.students[s], graded.questions[q].name, graded.grades[s][q],
                   graded.pointsOf(s, q));
    }
  }
  return text;
}

}  // namespace

std::string gradeReport(const GradedClass& graded, ReportFormat format) {
  switch (format) {
    case ReportFormat::Text:
      return textReport(graded);
    case ReportFormat::Jsonl:
      return eachAnswer(graded, [](std::size_t, const std::string& student,
                                   const std::string& question, const Grade& grade, Points points) {
        return "{\"student\": " + jsonString(student) + ", \"question\": " + jsonString(question) +
               ", \"status\": " + jsonString(statusName(grade.status)) +
               ", \"points\": " + points.text() + ", \"detail\": " + jsonString(grade.detail) +
               "}\n";
      });
    case ReportFormat::Csv:
      // The header's order must match that of the fields joined below.
      return "student,question,status,points,detail\n" +
             eachAnswer(graded, [](std::size_t, const std::string& student,
                                   const std::string& question, const Grade& grade, Points points) {
               return csvField(student) + "," + csvField(question) + "," +
                      std::string(statusName(grade.status)) + "," + points.text() + "," +
                      csvField(grade.detail) + "\n";
             });
    case ReportFormat::Tap:
      // The plan, 1 to students times questions, must equal the number of lines that eachAnswer
      // numbers.
      return "TAP version 14\n1.." +
             std::to_string(graded.students.size() * graded.questions.size()) + "\n" +
             eachAnswer(graded, [](std::size_t number, const std::string& student,
                                   const std::string& question, const Grade& grade, Points points) {
               const std::string point = std::to_string(number) + " - " + student + " " + question;
               if (grade.status == Status::Ok) {
                 return "ok " + point + "\n";
               }
               // A YAML block; a JSON string is a YAML scalar.
               return "not ok " + point +
                      "\n  ---\n  status: " + std::string(statusName(grade.status)) +
                      "\n  points: " + points.text() + "\n  detail: " + jsonString(grade.detail) +
                      "\n  ...\n";
             });
  }
  // Reached only by a value that is none of the enumerators.
  return {};
}

}  // namespace raeval
