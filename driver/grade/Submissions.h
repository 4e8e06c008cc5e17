#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/grade/Key.h"

namespace raeval {

// What a student handed in for one question.
struct Answer {
  enum class Kind {
    Missing,     // no file of the question's name: `text` names what looks like one
    Unreadable,  // a file raeval will not read: `text` says why
    Given,       // `text` is the file's beginning: the answer, its first line, then line 2
  };
  Kind kind = Kind::Missing;
  std::string text;
};

// One student's folder: the student's name (the folder's own), and an
// answer for each question of the key, in its order.
struct Submission {
  std::string student;
  std::vector<Answer> answers;
  // Whether the name is the folder's own, and one feedback can be written
  // under: not when it is no name, or another folder's too.
  bool named = true;
};

// Why a folder's own name cannot name a student, none when it can: any
// one part of a path may (blanks, letters of any language, a leading "-"
// or "." included), but for "." and "..", and names that hold a control
// character.
std::optional<std::string> unusableName(std::string_view name);

// Reads the folder at `path`. Submissions are not trusted: an answer file is
// opened only when it is a regular file in the folder itself, never through
// a symbolic link, and only its first two lines (at most 1 MiB) are read,
// line 2 for what it tells of a mistake in line 1; a folder
// that is a symbolic link is not followed, and each of its answers is
// unreadable, as is each answer of a folder whose name is no name (see
// unusableName): the other students are graded. An Error for a folder that
// cannot be read.
Submission readSubmission(const std::string& path, const std::vector<Question>& questions);

}  // namespace raeval
