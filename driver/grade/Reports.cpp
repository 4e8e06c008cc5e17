#include "driver/grade/Reports.h"

#include <array>
#include <charconv>
#include <cstdlib>

#include "store/files/Files.h"
#include "store/files/Writers.h"
#include "store/messages/Error.h"

namespace raeval {

// Both indexes are used unchecked, so grades needs a row for each student and a grade for each
// question. There is no part credit: an ok answer to a question worth 0.5 earns 0.5, one with
// another status earns zero.
Points GradedClass::pointsOf(std::size_t student, std::size_t question) const {
  return grades[student][question].status == Status::Ok ? questions[question].points : Points();
}

namespace {

struct NamedFormat {
  std::string_view name;
  ReportFormat format;
};
constexpr std::array<NamedFormat, 7> REPORT_FORMATS{{{"text", ReportFormat::Text},
                                                     {"jsonl", ReportFormat::Jsonl},
                                                     {"csv", ReportFormat::Csv},
                                                     {"tap", ReportFormat::Tap},
                                                     {"gradescope", ReportFormat::Gradescope},
                                                     {"prairielearn", ReportFormat::PrairieLearn},
                                                     {"gradebook", ReportFormat::Gradebook}}};

}  // namespace

std::optional<ReportFormat> reportFormatNamed(std::string_view name) {
  for (const NamedFormat& named : REPORT_FORMATS) {
    if (named.name == name) {
      return named.format;
    }
  }
  return std::nullopt;
}

std::string reportFormatNames() {
  std::string names;
  for (const NamedFormat& named : REPORT_FORMATS) {
    names.append(names.empty() ? "" : ", ").append(named.name);
  }
  return names;
}

bool reportsOneSubmission(ReportFormat format) {
  return format == ReportFormat::Gradescope || format == ReportFormat::PrairieLearn;
}

namespace {

// A column of an aligned table, named `name`.
Column headed(const std::string& name) {
  return Column(name + " int");
}

Points totalOf(const GradedClass& graded, std::size_t student) {
  Points total;
  for (std::size_t q = 0; q < graded.questions.size(); ++q) {
    total = total + graded.pointsOf(student, q);
  }
  return total;
}

Points maximumOf(const std::vector<Question>& questions) {
  Points most;
  for (const Question& question : questions) {
    most = most + question.points;
  }
  return most;
}

std::string textReport(const GradedClass& graded) {
  const std::size_t count = graded.questions.size();
  Columns columns{headed("student")};
  for (const Question& question : graded.questions) {
    columns.push_back(headed(question.name));
  }
  columns.push_back(headed("total"));
  std::string text = alignedTable(
      columns, graded.students.size(),
      [&](std::size_t s, std::size_t c) {
        if (c == 0) {
          return utf8Escaped(graded.students[s]);
        }
        return c <= count ? graded.pointsOf(s, c - 1).text() : totalOf(graded, s).text();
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
        std::size_t right = 0;
        for (const std::vector<Grade>& grades : graded.grades) {
          right += grades[q].status == Status::Ok ? 1 : 0;
        }
        return std::to_string(right) + " of " + std::to_string(graded.students.size());
      },
      0);
  return text;
}

// One answer as the line-by-line formats write it.
struct Answered {
  std::size_t number;  // counted from 1, student by student
  const std::string& student;
  const Question& question;
  const Grade& grade;
  Points points;
};

// Each answer, student by student, as `line` writes it.
template <class Line>
std::string eachAnswer(const GradedClass& graded, Line line) {
  std::string text;
  std::size_t number = 0;
  for (std::size_t s = 0; s < graded.students.size(); ++s) {
    for (std::size_t q = 0; q < graded.questions.size(); ++q) {
      text += line(Answered{++number, graded.students[s], graded.questions[q], graded.grades[s][q],
                            graded.pointsOf(s, q)});
    }
  }
  return text;
}

std::string jsonlReport(const GradedClass& graded) {
  return eachAnswer(graded, [](const Answered& answer) {
    return "{\"student\": " + jsonString(answer.student) +
           ", \"question\": " + jsonString(answer.question.name) +
           ", \"status\": " + jsonString(statusName(answer.grade.status)) +
           ", \"points\": " + answer.points.text() +
           ", \"max_points\": " + answer.question.points.text() +
           ", \"detail\": " + jsonString(answer.grade.detail) + "}\n";
  });
}

// RFC 4180, with the LF line ends of raeval's other CSV.
std::string csvReport(const GradedClass& graded) {
  return "student,question,status,points,detail,max_points\n" +
         eachAnswer(graded, [](const Answered& answer) {
           return csvField(utf8Escaped(answer.student)) + "," + csvField(answer.question.name) +
                  "," + std::string(statusName(answer.grade.status)) + "," + answer.points.text() +
                  "," + csvField(utf8Escaped(answer.grade.detail)) + "," +
                  answer.question.points.text() + "\n";
         });
}

// A name as a TAP 14 description holds it: shown as utf8Escaped shows it,
// then "\" and "#" escaped as "\\" and "\#", so that no "#" in it starts a
// directive (TAP 14, "Escaping").
std::string tapEscaped(std::string_view text) {
  std::string escaped;
  for (const char c : utf8Escaped(text)) {
    escaped += c == '\\' || c == '#' ? std::string{'\\', c} : std::string(1, c);
  }
  return escaped;
}

// TAP version 14 (https://testanything.org).
// The points go in the description, as "(2 of 2 points)", not after a "#",
// which starts a directive; the YAML block of an answer that is not ok
// holds them too, beside its status and detail.
std::string tapReport(const GradedClass& graded) {
  return "TAP version 14\n1.." + std::to_string(graded.students.size() * graded.questions.size()) +
         "\n" + eachAnswer(graded, [](const Answered& answer) {
           const std::string most = answer.question.points.text();
           const std::string point =
               std::to_string(answer.number) + " - " + tapEscaped(answer.student) + " " +
               tapEscaped(answer.question.name) + " (" + answer.points.text() + " of " + most +
               (most == "1" ? " point)" : " points)");
           if (answer.grade.status == Status::Ok) {
             return "ok " + point + "\n";
           }
           // A JSON string is a YAML 1.2 scalar; the detail in it is shown as
           // the names are, a byte that is not UTF-8 as \xNN.
           return "not ok " + point +
                  "\n  ---\n  status: " + std::string(statusName(answer.grade.status)) +
                  "\n  points: " + answer.points.text() + "\n  max_points: " + most +
                  "\n  detail: " + jsonString(utf8Escaped(answer.grade.detail)) + "\n  ...\n";
         });
}

// What a platform shows a student of an answer: its status and the detail,
// then the feedback, as the feedback file has them.
std::string outcomeOf(const Grade& grade) {
  return std::string(statusName(grade.status)) + (grade.detail.empty() ? "" : ": " + grade.detail) +
         "\n" + (grade.feedback.empty() ? "" : "\n" + grade.feedback);
}

// A JSON array of an object for each question, as `test` writes it of the
// one student's answer.
template <class Test>
std::string eachTest(const GradedClass& graded, Test test) {
  if (graded.students.size() != 1) {
    throw Error("a results file reports one submission, not " +
                std::to_string(graded.students.size()));
  }
  std::string tests;
  for (std::size_t q = 0; q < graded.questions.size(); ++q) {
    tests += (q == 0 ? "\n    " : ",\n    ") +
             test(graded.questions[q], graded.grades[0][q], graded.pointsOf(0, q));
  }
  return "[" + tests + "\n  ]";
}

// Gradescope's results.json for one submission, as its autograder
// documentation describes it (https://gradescope-autograders.readthedocs.io,
// "Output format"): "score", the total; "tests", one a question, each with
// "name", "score", "max_score", "status" ("passed" or "failed"), "output"
// and "visibility".
std::string gradescopeReport(const GradedClass& graded) {
  const std::string tests =
      eachTest(graded, [](const Question& question, const Grade& grade, Points points) {
        return "{\"name\": " + jsonString(question.name) + ", \"score\": " + points.text() +
               ", \"max_score\": " + question.points.text() +
               ", \"status\": " + (grade.status == Status::Ok ? "\"passed\"" : "\"failed\"") +
               ", \"output\": " + jsonString(outcomeOf(grade)) + ", \"visibility\": \"visible\"}";
      });
  return "{\n  \"score\": " + totalOf(graded, 0).text() + ",\n  \"tests\": " + tests + "\n}\n";
}

// `part` of `whole` as a JSON number from 0 to 1; 0 when the whole is 0.
std::string fractionOf(Points part, Points whole) {
  const double most = std::strtod(whole.text().c_str(), nullptr);
  if (most == 0) {
    return "0";
  }
  char digits[32];
  const double fraction = std::strtod(part.text().c_str(), nullptr) / most;
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, fraction).ptr);
}

// PrairieLearn's external grader results.json, as its documentation gives
// it (https://docs.prairielearn.com/externalGrading/, "Grading results"):
// "gradable"; "score", from 0 to 1; "message"; "tests", one a question,
// each with "name", "points", "max_points" and "output".
std::string prairieLearnReport(const GradedClass& graded) {
  const std::string tests =
      eachTest(graded, [](const Question& question, const Grade& grade, Points points) {
        return "{\"name\": " + jsonString(question.name) + ", \"points\": " + points.text() +
               ", \"max_points\": " + question.points.text() +
               ", \"output\": " + jsonString(outcomeOf(grade)) + "}";
      });
  const Points total = totalOf(graded, 0);
  const Points most = maximumOf(graded.questions);
  return "{\n  \"gradable\": true,\n  \"score\": " + fractionOf(total, most) +
         ",\n  \"message\": " + jsonString(total.text() + " of " + most.text() + " points") +
         ",\n  \"tests\": " + tests + "\n}\n";
}

// A header cell that names its column's maximum: "q1 (2)".
std::string headerOf(const std::string& name, Points most) {
  return csvField(name + " (" + most.text() + ")");
}

// RFC 4180, as csvReport: a row a student.
std::string gradebookReport(const GradedClass& graded) {
  std::string text = "student";
  for (const Question& question : graded.questions) {
    text += "," + headerOf(question.name, question.points);
  }
  text += "," + headerOf("total", maximumOf(graded.questions)) + "\n";
  for (std::size_t s = 0; s < graded.students.size(); ++s) {
    text += csvField(utf8Escaped(graded.students[s]));
    for (std::size_t q = 0; q < graded.questions.size(); ++q) {
      text += "," + graded.pointsOf(s, q).text();
    }
    text += "," + totalOf(graded, s).text() + "\n";
  }
  return text;
}

}  // namespace

std::string gradeReport(const GradedClass& graded, ReportFormat format) {
  switch (format) {
    case ReportFormat::Text:
      return textReport(graded);
    case ReportFormat::Jsonl:
      return jsonlReport(graded);
    case ReportFormat::Csv:
      return csvReport(graded);
    case ReportFormat::Tap:
      return tapReport(graded);
    case ReportFormat::Gradescope:
      return gradescopeReport(graded);
    case ReportFormat::PrairieLearn:
      return prairieLearnReport(graded);
    case ReportFormat::Gradebook:
      return gradebookReport(graded);
  }
  return {};
}

void writeReport(const std::string& report, const std::optional<std::string>& path,
                 const Sink& out) {
  if (!path) {
    out(report);
    return;
  }
  OutputFile file(*path);
  file.write(report);
  file.commit();
}

}  // namespace raeval
