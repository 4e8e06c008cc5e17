#include "driver/grade/Submissions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"

namespace raeval {

namespace {

// The most of an answer file read: a query longer than this is no answer.
constexpr std::size_t MOST_READ = 1 << 20;

// A file descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int number) : number(number) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (number >= 0) {
      close(number);
    }
  }
  int get() const { return number; }

 private:
  int number;
};

Answer unreadable(std::string why) {
  return {Answer::Kind::Unreadable, std::move(why)};
}

// The answer file `name` in the folder open as `folder`.
Answer readAnswer(int folder, const std::string& name) {
  // O_NOFOLLOW: a symbolic link is refused, not followed; O_NONBLOCK: a
  // FIFO planted under the name cannot make the open wait.
  const Descriptor file(
      openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ENOENT) {
      return {};
    }
    return unreadable(errno == ELOOP ? "not a regular file" : std::strerror(errno));
  }
  struct stat status = {};
  if (fstat(file.get(), &status) != 0) {
    return unreadable(std::strerror(errno));
  }
  if (!S_ISREG(status.st_mode)) {
    return unreadable("not a regular file");
  }
  // Line 2 tells a query broken over two lines, or written below a blank
  // line 1: the lines a student's mistake shows in.
  std::string text;
  for (std::size_t lineEnds = 0; lineEnds < 2 && text.size() < MOST_READ;) {
    char piece[4096];
    const ssize_t count = read(file.get(), piece, sizeof piece);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      return unreadable(std::strerror(errno));
    }
    if (count == 0) {
      break;
    }
    lineEnds += static_cast<std::size_t>(std::count(piece, piece + count, '\n'));
    text.append(piece, static_cast<std::size_t>(count));
  }
  if (text.find('\n') > MOST_READ && text.size() >= MOST_READ) {
    return unreadable("the first line is longer than 1 MiB");
  }
  return {Answer::Kind::Given, std::move(text)};
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The files of `folder` a student may have meant as `fileName`: the name in
// other letters (Q1.ra), with another ending (q1.txt, q1.ra.txt), or in a
// folder of its own (hw3/q1.ra). Names only: nothing is opened or followed.
std::vector<std::string> lookalikes(const std::string& folder, const std::string& fileName) {
  namespace fs = std::filesystem;
  const std::string wanted = lowered(fileName);
  const std::string stem = wanted.substr(0, wanted.rfind('.')) + ".";
  std::vector<std::string> found;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    const std::string low = lowered(name);
    if (low == wanted || low.starts_with(stem)) {
      found.push_back(name);
    } else if (entry.is_directory(error) && !entry.is_symlink(error) &&
               fs::exists(fs::symlink_status(entry.path() / fileName, error))) {
      found.push_back(name + "/" + fileName);
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

// A missing answer, and what in the folder looks like it.
Answer missing(const std::string& folder, const std::string& fileName) {
  const std::vector<std::string> like = lookalikes(folder, fileName);
  if (like.empty()) {
    return {};
  }
  return {Answer::Kind::Missing, "the folder holds " + quotedList(like) +
                                     ": the answer is to be named " + quote(fileName) +
                                     ", in the folder itself"};
}

}  // namespace

std::optional<std::string> unusableName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") {
    return "a student is named by the last part of the folder's path, and " + quote(name) +
           " is none: give the folder itself";
  }
  if (std::any_of(name.begin(), name.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
    return std::string("its name holds a control character, which no report can show: rename it");
  }
  return std::nullopt;
}

Submission readSubmission(const std::string& path, const std::vector<Question>& questions) {
  Submission submission;
  std::string folder = path;
  while (folder.size() > 1 && folder.ends_with('/')) {
    folder.pop_back();  // "alice/", whose slash would follow a link named alice
  }
  submission.student = std::filesystem::path(folder).filename().string();
  if (const std::optional<std::string> why = unusableName(submission.student)) {
    // Named after the path given, since its own name is no name.
    submission.student = printable(path);
    submission.named = false;
    submission.answers.assign(questions.size(), unreadable("the submission folder " + quote(path) +
                                                           " names no student: " + *why));
    return submission;
  }
  // O_NOFOLLOW: a folder that is a link (to the key, say) is not graded.
  const Descriptor opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (opened.get() < 0) {
    const int error = errno;
    struct stat status = {};
    if (lstat(folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      submission.answers.assign(questions.size(),
                                unreadable("the submission folder is a symbolic link, which is "
                                           "not followed"));
      return submission;
    }
    throw Error("cannot read the submission folder " + quote(path) + ": " + std::strerror(error));
  }
  for (const Question& question : questions) {
    Answer answer = readAnswer(opened.get(), question.fileName);
    submission.answers.push_back(answer.kind == Answer::Kind::Missing
                                     ? missing(folder, question.fileName)
                                     : std::move(answer));
  }
  return submission;
}

}  // namespace raeval
