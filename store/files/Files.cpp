#include "store/files/Files.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "store/messages/Error.h"
#include "store/table/Text.h"

namespace raeval {

namespace fs = std::filesystem;

namespace {

// The temporary result file being written, where a signal handler can
// reach it: a handler may only call what is safe in a signal, which rules
// out building a path.
char pendingTemporary[4096];
volatile std::sig_atomic_t hasPendingTemporary = 0;

void rememberTemporary(const fs::path& path) {
  const std::string& text = path.native();
  if (text.size() < sizeof pendingTemporary) {
    std::memcpy(pendingTemporary, text.c_str(), text.size() + 1);
    hasPendingTemporary = 1;
  }
}

// The signals that end the program by default, and that a user or a closed
// pipe sends to a run: each removes the named temporary first.
constexpr int FATAL_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// What a signal handler may do of what the destructor of OutputFile does.
void removePendingTemporary() {
  if (hasPendingTemporary != 0) {
    unlink(pendingTemporary);
  }
}

extern "C" void onFatalSignal(int number) {
  removePendingTemporary();
  raise(number);
}

// Keeps the fatal signals waiting while it lives, so that the temporary's
// name and what the handler knows of it change together.
class FatalSignalsBlocked {
 public:
  FatalSignalsBlocked() {
    sigset_t fatal;
    sigemptyset(&fatal);
    for (const int number : FATAL_SIGNALS) {
      sigaddset(&fatal, number);
    }
    pthread_sigmask(SIG_BLOCK, &fatal, &previous);
  }
  ~FatalSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
  FatalSignalsBlocked(const FatalSignalsBlocked&) = delete;
  FatalSignalsBlocked& operator=(const FatalSignalsBlocked&) = delete;

 private:
  sigset_t previous;
};

extern "C" void onBusError(int) {
  static constexpr char message[] =
      "raeval: error: the database file changed while raeval was reading it\n";
  removePendingTemporary();
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
  _exit(1);
}

// When a file was last modified: to the nanosecond from Linux's st_mtim;
// to the second from st_mtime, which every system's stat has, in a build of
// POSIX calls only (macOS names the finer field otherwise).
std::pair<std::int64_t, std::int64_t> modifiedAt(const struct stat& status) {
#ifdef RAEVAL_POSIX_ONLY
  return {status.st_mtime, 0};
#else
  return {status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
#endif
}

[[noreturn]] void failReading(std::string_view what, const std::string& path, int error) {
  throw Error("cannot read " + std::string(what) + " " + quote(path) + ": " + std::strerror(error));
}

// Through a symbolic link the file to replace is the one the link points to:
// the link itself stays.
fs::path replacedFile(const std::string& path) {
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(path, error))) {
    fs::path resolved = fs::weakly_canonical(path, error);
    if (!error) {
      return resolved;
    }
  }
  return path;
}

}  // namespace

FileSource::FileSource(std::string path, std::string_view what)
    : path(std::move(path)), what(what) {
  errno = 0;
  file.reset(std::fopen(this->path.c_str(), "rb"));
  if (!file) {
    failReading(what, this->path, errno);
  }
  if (fstat(fileno(file.get()), &opened) != 0) {
    failReading(what, this->path, errno);
  }
  if (S_ISREG(opened.st_mode)) {
    return;
  }
  // A device (/dev/zero, /dev/urandom, a terminal, a disk) may never end:
  // reading it whole would take memory until there is none. A pipe ends.
  if (S_ISCHR(opened.st_mode) || S_ISBLK(opened.st_mode)) {
    throw Error("cannot read " + std::string(what) + " " + quote(this->path) +
                ": it is a device, not a file, and may never end; give a file, or - for "
                "standard input");
  }
  seekable = false;
  readWhole(file.get());
}

FileSource::FileSource(StandardInput) : path("-"), seekable(false) {
  readWhole(stdin);
}

void FileSource::readWhole(std::FILE* stream) {
  char buffer[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
    whole.append(buffer, got);
  }
  if (std::ferror(stream)) {
    failReading(what, path, errno != 0 ? errno : EIO);
  }
}

std::size_t FileSource::read(std::uint64_t offset, char* buffer, std::size_t size) {
  if (!seekable) {
    return TextSource(whole).read(offset, buffer, size);
  }
  // pread rather than a seek and a stdio read: one call a piece, straight
  // into the caller's buffer, where stdio would seek at every call and pass
  // part of each piece through a buffer of its own.
  std::size_t got = 0;
  while (got < size) {
    const ssize_t count =
        ::pread(fileno(file.get()), buffer + got, size - got, static_cast<off_t>(offset + got));
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      failReading(what, path, errno);
    }
    if (count == 0) {
      break;
    }
    got += static_cast<std::size_t>(count);
  }
  return got;
}

Source::Held FileSource::hold(std::uint64_t offset, std::size_t size) {
  if (!seekable) {
    return TextSource(whole).hold(offset, size);
  }
  struct stat status = {};
  if (fstat(fileno(file.get()), &status) != 0) {
    failReading(what, path, errno);
  }
  const auto fileSize = static_cast<std::uint64_t>(status.st_size);
  size = offset >= fileSize
             ? 0
             : static_cast<std::size_t>(std::min<std::uint64_t>(size, fileSize - offset));
  if (size == 0) {
    return {};
  }
  static const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  const std::uint64_t start = offset - offset % page;
  const std::size_t length = size + static_cast<std::size_t>(offset - start);
  void* mapped =
      mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fileno(file.get()), static_cast<off_t>(start));
  if (mapped == MAP_FAILED) {
    // Not every file can be mapped: read the bytes instead.
    auto copy = std::make_shared<std::string>(size, '\0');
    copy->resize(read(offset, copy->data(), size));
    return {*copy, copy};
  }
  const std::shared_ptr<const void> mapping(
      mapped, [length](const void* bytes) { munmap(const_cast<void*>(bytes), length); });
  return {std::string_view(static_cast<const char*>(mapped) + (offset - start), size), mapping};
}

void FileSource::expectUnchanged(std::optional<std::uint64_t> bytesCopied) const {
  if (!seekable) {
    return;
  }
  struct stat now = {};
  struct stat atPath = {};
  const bool changed = fstat(fileno(file.get()), &now) != 0 || ::stat(path.c_str(), &atPath) != 0 ||
                       atPath.st_dev != opened.st_dev || atPath.st_ino != opened.st_ino ||
                       now.st_size != opened.st_size || modifiedAt(now) != modifiedAt(opened) ||
                       (bytesCopied && *bytesCopied != static_cast<std::uint64_t>(opened.st_size));
  if (changed) {
    throw Error("the database file changed while raeval was reading it");
  }
}

std::string readFile(const std::string& path, std::string_view what) {
  FileSource file(path, what);
  std::string text;
  constexpr std::size_t PIECE = 64 * 1024;
  for (std::size_t got = PIECE; got == PIECE;) {
    const std::size_t size = text.size();
    text.resize(size + PIECE);
    got = file.read(size, text.data() + size, PIECE);
    text.resize(size + got);
  }
  return text;
}

bool replacedWhole(const std::string& path) {
  struct stat status = {};
  return ::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

bool sameFile(const std::string& first, const std::string& second) {
  std::error_code error;
  return fs::equivalent(first, second, error) && !error;
}

bool isStandardInput(const std::string& path) {
  struct stat input = {};
  struct stat atPath = {};
  return fstat(STDIN_FILENO, &input) == 0 && ::stat(path.c_str(), &atPath) == 0 &&
         S_ISREG(input.st_mode) && input.st_dev == atPath.st_dev && input.st_ino == atPath.st_ino;
}

OutputFile::OutputFile(std::string path) : path(std::move(path)) {
  struct stat status = {};
  const bool exists = ::stat(this->path.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode)) {
    errno = 0;
    file.reset(std::fopen(this->path.c_str(), "wb"));
    if (!file) {
      fail(errno);
    }
    return;
  }
  target = replacedFile(this->path);
  if (exists) {
    // A file is replaced only where it could have been written in place.
    if (access(target.c_str(), W_OK) != 0) {
      fail(errno);
    }
    existing = status;
    replaces = true;
  }
#ifndef RAEVAL_POSIX_ONLY
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const int descriptor = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (descriptor >= 0) {
    file.reset(fdopen(descriptor, "wb"));
    if (!file) {
      close(descriptor);
      fail(errno);
    }
    unnamed = true;
    return;
  }
  // File systems without unnamed files refuse them with one of these.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    fail(errno);
  }
#endif
  nameTemporary(true);
}

void OutputFile::nameTemporary(bool open) {
  std::random_device seed;
  std::mt19937_64 random(seed());
#ifndef RAEVAL_POSIX_ONLY
  const std::string unnamedFile = "/proc/self/fd/" + std::to_string(fileno(file.get()));
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = target.filename().string();
    name.insert(0, 1, '.');
    name.append(".raeval-").append(std::to_string(random() % 1000000000000ULL));
    const fs::path candidate = target.parent_path() / name;
    // No fatal signal may come between making the name and remembering it.
    const FatalSignalsBlocked blocked;
    errno = 0;
    bool made = false;
    if (open) {
      file.reset(std::fopen(candidate.c_str(), "wbx"));
      made = file != nullptr;
    } else {
#ifndef RAEVAL_POSIX_ONLY
      made = linkat(AT_FDCWD, unnamedFile.c_str(), AT_FDCWD, candidate.c_str(),
                    AT_SYMLINK_FOLLOW) == 0;
#endif
    }
    if (made) {
      temporary = candidate;
      rememberTemporary(temporary);
      return;
    }
    if (errno != EEXIST) {
      fail(errno);
    }
  }
  fail(EEXIST);
}

OutputFile::~OutputFile() {
  file.reset();
  if (!temporary.empty()) {
    const FatalSignalsBlocked blocked;
    std::error_code ignored;
    fs::remove(temporary, ignored);
    hasPendingTemporary = 0;
  }
}

void OutputFile::fail(int error) const {
  throw Error("cannot write result file " + quote(path) + ": " + std::strerror(error));
}

void OutputFile::write(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) {
    fail(errno != 0 ? errno : EIO);
  }
}

void OutputFile::commit() {
  // A full disk may show only when the buffer is flushed or the file closed.
  errno = 0;
  if (std::fflush(file.get()) != 0) {
    fail(errno != 0 ? errno : EIO);
  }
  if (replaces) {
    // As a file written in place would: its mode, and its owner and group
    // where the process may give them (root may; others keep their own).
    // Giving an owner also drops set-user-ID and set-group-ID, as writing
    // does. Each change is a journal update, so what is already so is not
    // changed again.
    const int descriptor = fileno(file.get());
    struct stat written = {};
    const bool known = fstat(descriptor, &written) == 0;
    if (!known || (written.st_mode & 07777) != (existing.st_mode & 07777)) {
      fchmod(descriptor, existing.st_mode & 07777);
    }
    if (!known || written.st_uid != existing.st_uid || written.st_gid != existing.st_gid ||
        (existing.st_mode & (S_ISUID | S_ISGID)) != 0) {
      [[maybe_unused]] const int owned = fchown(descriptor, existing.st_uid, existing.st_gid);
    }
  }
  if (unnamed) {
    nameTemporary(false);
  }
  errno = 0;
  if (std::fclose(file.release()) != 0) {
    fail(errno != 0 ? errno : EIO);
  }
  if (target.empty()) {
    return;
  }
  const FatalSignalsBlocked blocked;
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    fail(errno);
  }
  temporary.clear();
  hasPendingTemporary = 0;
}

void handleSignals() {
  struct sigaction fatal = {};
  fatal.sa_handler = onFatalSignal;
  // The handler ends by raising the signal again, to its default action.
  fatal.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&fatal.sa_mask);
  for (const int number : FATAL_SIGNALS) {
    sigaction(number, &fatal, nullptr);
  }
  struct sigaction busError = {};
  busError.sa_handler = onBusError;
  sigemptyset(&busError.sa_mask);
  sigaction(SIGBUS, &busError, nullptr);
}

std::string SystemFiles::read(const std::string& path, std::string_view what) {
  return readFile(path, what);
}

bool SystemFiles::same(const std::string& first, const std::string& second) {
  return sameFile(first, second);
}

void SystemFiles::write(const std::string& path, std::string_view text) {
  OutputFile file(path);
  file.write(text);
  file.commit();
}

}  // namespace raeval
