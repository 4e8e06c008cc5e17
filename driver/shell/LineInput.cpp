#include "driver/shell/LineInput.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#if defined(RAEVAL_HAVE_LIBEDIT)
#include <histedit.h>
#endif

namespace raeval {

std::atomic<bool> ctrlC = false;

namespace {

constexpr const char* PROMPT = "raeval> ";
constexpr const char* CONTINUATION = "   ...> ";

// Lines of standard input, by getline(3), which gives up a line that a
// signal interrupts.
class PlainInput : public LineInput {
 public:
  explicit PlainInput(bool prompts) : prompts(prompts) {}
  ~PlainInput() override { std::free(buffer); }
  PlainInput(const PlainInput&) = delete;
  PlainInput& operator=(const PlainInput&) = delete;

  Line read(bool continuing) override {
    if (prompts) {
      std::fputs(continuing ? CONTINUATION : PROMPT, stdout);
      std::fflush(stdout);
    }
    errno = 0;
    const ssize_t length = getline(&buffer, &capacity, stdin);
    if (length < 0) {
      const bool interrupted = errno == EINTR;
      std::clearerr(stdin);
      return {interrupted ? Line::Kind::Abandoned : Line::Kind::End, {}};
    }
    std::string text(buffer, static_cast<std::size_t>(length));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
      text.pop_back();
    }
    return {Line::Kind::Text, std::move(text)};
  }
  void remember(std::string_view) override {}

 private:
  bool prompts;
  char* buffer = nullptr;
  std::size_t capacity = 0;
};

#if defined(RAEVAL_HAVE_LIBEDIT)

// What is at the history's path: libedit opens the path as it is, so that
// through a symbolic link it would truncate the link's target, and a FIFO
// would block the session's start.
enum class HistoryFile { None, Regular, Other };

HistoryFile historyFileAt(const std::string& path) {
  struct stat status = {};
  if (lstat(path.c_str(), &status) != 0) {
    return errno == ENOENT ? HistoryFile::None : HistoryFile::Other;
  }
  return S_ISREG(status.st_mode) ? HistoryFile::Regular : HistoryFile::Other;
}

// A terminal through libedit: emacs keys, a history, and Tab completing
// the word before the cursor.
class EditedInput : public LineInput {
 public:
  EditedInput(std::function<std::vector<std::string>()> words,
              std::optional<std::string> historyPath)
      : words(std::move(words)), historyPath(std::move(historyPath)) {
    editor = el_init("raeval", stdin, stdout, stderr);
    past = history_init();
    ::history(past, &event, H_SETSIZE, 1000);
    ::history(past, &event, H_SETUNIQUE, 1);
    if (this->historyPath) {
      const HistoryFile file = historyFileAt(*this->historyPath);
      // A file that holds no history libedit reads is not written over.
      if (file == HistoryFile::Other ||
          (file == HistoryFile::Regular &&
           ::history(past, &event, H_LOAD, this->historyPath->c_str()) < 0)) {
        this->historyPath.reset();
      }
    }
    el_set(editor, EL_CLIENTDATA, this);
    el_set(editor, EL_EDITOR, "emacs");
    el_set(editor, EL_PROMPT, &EditedInput::prompt);
    el_set(editor, EL_HIST, ::history, past);
    el_set(editor, EL_GETCFN, &EditedInput::readCharacter);
    el_set(editor, EL_ADDFN, "raeval-complete", "complete a word", &EditedInput::complete);
    el_set(editor, EL_BIND, "^I", "raeval-complete", nullptr);
  }
  ~EditedInput() override {
    history_end(past);
    el_end(editor);
  }
  EditedInput(const EditedInput&) = delete;
  EditedInput& operator=(const EditedInput&) = delete;

  Line read(bool continuing) override {
    this->continuing = continuing;
    interrupted = false;
    int count = 0;
    const char* line = el_gets(editor, &count);
    if (line == nullptr) {
      if (interrupted) {
        el_reset(editor);
        std::fputs("\n", stdout);
        return {Line::Kind::Abandoned, {}};
      }
      std::fputs("\n", stdout);
      return {Line::Kind::End, {}};
    }
    std::string text(line, static_cast<std::size_t>(count));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
      text.pop_back();
    }
    return {Line::Kind::Text, std::move(text)};
  }

  // Saved at once, so that a session that ends by a signal (its window
  // closed) keeps its statements too.
  void remember(std::string_view statement) override {
    ::history(past, &event, H_ENTER, std::string(statement).c_str());
    if (historyPath) {
      ::history(past, &event, H_SAVE, historyPath->c_str());
    }
  }

 private:
  static EditedInput* of(EditLine* editor) {
    EditedInput* input = nullptr;
    el_get(editor, EL_CLIENTDATA, &input);
    return input;
  }

  static const char* prompt(EditLine* editor) {
    return of(editor)->continuing ? CONTINUATION : PROMPT;
  }

  // One character, read as UTF-8 a byte at a time; -1 when the read fails
  // (noted when a signal interrupted it), which el_gets then gives up.
  static int readCharacter(EditLine* editor, wchar_t* character) {
    std::mbstate_t state{};
    for (;;) {
      // Ctrl-C may come while libedit is busy with the keys before it, not
      // waiting in a read that it would interrupt: it is looked for as
      // the wait goes on.
      pollfd input{STDIN_FILENO, POLLIN, 0};
      while (poll(&input, 1, 100) <= 0 || ctrlC.load()) {
        if (ctrlC.exchange(false)) {
          of(editor)->interrupted = true;
          return -1;
        }
      }
      char byte = 0;
      const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
      if (count < 0) {
        of(editor)->interrupted = errno == EINTR;
        return -1;
      }
      if (count == 0) {
        return 0;
      }
      const std::size_t read = std::mbrtowc(character, &byte, 1, &state);
      if (read == static_cast<std::size_t>(-2)) {
        continue;  // more bytes of the character to come
      }
      if (read == static_cast<std::size_t>(-1)) {
        *character = static_cast<unsigned char>(byte);
      }
      return 1;
    }
  }

  // Completes the word before the cursor to the longest text every word
  // that begins with it shares, and lists them when that is not one word.
  static unsigned char complete(EditLine* editor, int) {
    EditedInput& input = *of(editor);
    const LineInfo* line = el_line(editor);
    const char* start = line->cursor;
    while (start > line->buffer &&
           (std::isalnum(static_cast<unsigned char>(start[-1])) || start[-1] == '_')) {
      --start;
    }
    const std::string typed(start, line->cursor);
    std::vector<std::string> matches;
    for (const std::string& word : input.words()) {
      if (word.starts_with(typed)) {
        matches.push_back(word);
      }
    }
    if (matches.empty()) {
      return CC_REFRESH_BEEP;
    }
    std::string shared = matches.front();
    for (const std::string& match : matches) {
      shared.resize(std::mismatch(shared.begin(), shared.end(), match.begin(), match.end()).first -
                    shared.begin());
    }
    if (shared.size() > typed.size()) {
      el_insertstr(editor, shared.substr(typed.size()).c_str());
      return CC_REFRESH;
    }
    if (matches.size() > 1) {
      std::string list = "\n";
      for (const std::string& match : matches) {
        list += match + "  ";
      }
      std::fputs((list + "\n").c_str(), stdout);
      return CC_REDISPLAY;
    }
    return CC_REFRESH;
  }

  std::function<std::vector<std::string>()> words;
  std::optional<std::string> historyPath;
  EditLine* editor = nullptr;
  History* past = nullptr;  // the statements run, this session's and the file's
  HistEvent event{};
  bool continuing = false;
  bool interrupted = false;  // the last read was given up for a signal
};

#endif

}  // namespace

std::unique_ptr<LineInput> scriptInput() {
  return std::make_unique<PlainInput>(false);
}

std::unique_ptr<LineInput> terminalInput(std::function<std::vector<std::string>()> words,
                                         std::optional<std::string> historyPath) {
#if defined(RAEVAL_HAVE_LIBEDIT)
  return std::make_unique<EditedInput>(std::move(words), std::move(historyPath));
#else
  (void)words;
  (void)historyPath;
  return std::make_unique<PlainInput>(true);
#endif
}

bool editsLines() {
#if defined(RAEVAL_HAVE_LIBEDIT)
  return true;
#else
  return false;
#endif
}

}  // namespace raeval
