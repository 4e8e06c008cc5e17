#pragma once

#include <string>
#include <vector>

#include "driver/grade/Key.h"

namespace raeval {

// What a student handed in for one question.
struct Answer {
  enum class Kind {
    Missing,     // no file of the question's name
    Unreadable,  // a file raeval will not read: `text` says why
    Given,       // `text` is the answer, the file's first line
  };
  Kind kind = Kind::Missing;
  std::string text;
};

// One student's folder: the student's name (the folder's own), and an
// answer for each question of the key, in its order.
struct Submission {
  std::string student;
  std::vector<Answer> answers;
};

// Reads the folder at `path`. Submissions are not trusted: an answer file is
// opened only when it is a regular file in the folder itself, never through
// a symbolic link, and only its first line (at most 1 MiB) is read; a folder
// that is a symbolic link is not followed, and each of its answers is
// unreadable. An Error for a folder that cannot be read or whose name is no
// plain name (see isPlainName).
Submission readSubmission(const std::string& path, const std::vector<Question>& questions);

}  // namespace raeval
