/*
 * Reads the database file and writes the result file, turning system failures into Errors.
 * FileSource decides when opened whether it reads by position or from a copy in memory, and read
 * and hold follow that choice. OutputFile takes text through write and then needs one commit,
 * which closes the file, so no write may follow. The path of its temporary file is also kept in
 * static storage, where the SIGBUS handler finds it; there is one such slot, which the destructor
 * clears.
 */
#include "store/Files.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>

#include "store/Error.h"
#include "store/Text.h"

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
  // A path too long for the buffer is not recorded. The flag is raised after the path and its
  // ending null are in place, since the handler passes the buffer to unlink as a C string.
  if (text.size() < sizeof pendingTemporary) {
    std::memcpy(pendingTemporary, text.c_str(), text.size() + 1);
    hasPendingTemporary = 1;
  }
}

// Returning would run the faulting access again, so the handler ends the process. _exit runs no
// destructors, which is why the temporary file is removed here.
extern "C" void onBusError(int) {
  static constexpr char message[] =
      "raeval: error: the database file changed while raeval was reading it\n";
  if (hasPendingTemporary != 0) {
    unlink(pendingTemporary);
  }
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
  _exit(1);
}

[[noreturn]] void failReading(const std::string& path, int error) {
  throw Error("cannot read database file " + quote(path) + ": " + std::strerror(error));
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

FileSource::FileSource(std::string path) : path(std::move(path)) {
  errno = 0;
  file.reset(std::fopen(this->path.c_str(), "rb"));
  if (!file) {
    failReading(this->path, errno);
  }
  std::error_code error;
  if (fs::is_regular_file(fs::status(this->path, error))) {
    return;
  }
  seekable = false;
  char buffer[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    whole.append(buffer, got);
  }
  // fread returns 0 both at the end and on failure; ferror tells them apart.
  if (std::ferror(file.get())) {
    failReading(this->path, errno != 0 ? errno : EIO);
  }
}

std::size_t FileSource::read(std::uint64_t offset, char* buffer, std::size_t size) {
  if (!seekable) {
    return TextSource(whole).read(offset, buffer, size);
  }
  // Cleared so that an old errno is not reported as the reason; EIO stands in when the call sets
  // none.
  errno = 0;
  if (std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0) {
    failReading(path, errno != 0 ? errno : EIO);
  }
  const std::size_t got = std::fread(buffer, 1, size, file.get());
  if (got < size && std::ferror(file.get())) {
    failReading(path, errno != 0 ? errno : EIO);
  }
  return got;
}

Source::Held FileSource::hold(std::uint64_t offset, std::size_t size) {
  if (!seekable) {
    return TextSource(whole).hold(offset, size);
  }
  struct stat status = {};
  if (fstat(fileno(file.get()), &status) != 0) {
    failReading(path, errno);
  }
  const auto fileSize = static_cast<std::uint64_t>(status.st_size);
  // Cut to the file's present size: touching mapped pages wholly past the end raises SIGBUS, and
  // mmap refuses a length of 0.
  size = offset >= fileSize
             ? 0
             : static_cast<std::size_t>(std::min<std::uint64_t>(size, fileSize - offset));
  if (size == 0) {
    return {};
  }
  static const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  // mmap needs an offset that is a multiple of the page size. With pages of 4096, offset 10000 and
  // size 100, the mapping starts at 8192 and is 1908 bytes long, and the view begins 1808 bytes
  // into it.
  const std::uint64_t start = offset - offset % page;
  const std::size_t length = size + static_cast<std::size_t>(offset - start);
  void* mapped =
      mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fileno(file.get()), static_cast<off_t>(start));
  if (mapped == MAP_FAILED) {
    // Not every file can be mapped: read the bytes instead.
    auto copy = std::make_shared<std::string>(size, '\0');
    // Fewer bytes may arrive than were asked for if the file shrank after fstat.
    copy->resize(read(offset, copy->data(), size));
    return {*copy, copy};
  }
  // The last owner unmaps the whole mapping, including the bytes before the view, so the view is
  // valid only while an owner lives.
  const std::shared_ptr<const void> mapping(
      mapped, [length](const void* bytes) { munmap(const_cast<void*>(bytes), length); });
  return {std::string_view(static_cast<const char*>(mapped) + (offset - start), size), mapping};
}

void stopWhenTheDatabaseShrinks() {
  struct sigaction action = {};
  action.sa_handler = onBusError;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, nullptr);
}

// When the comparison itself fails, as when neither path exists, the answer is false.
bool sameFile(const std::string& first, const std::string& second) {
  std::error_code error;
  return fs::equivalent(first, second, error) && !error;
}

OutputFile::OutputFile(std::string path) : path(std::move(path)) {
  std::error_code error;
  existing = fs::status(this->path, error);
  if (fs::exists(existing) && !fs::is_regular_file(existing)) {
    errno = 0;
    file.reset(std::fopen(this->path.c_str(), "wb"));
    if (!file) {
      fail(errno);
    }
    return;
  }
  // The temporary file goes into the target's own directory because rename cannot cross file
  // systems.
  target = replacedFile(this->path);
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100 && !file; ++attempt) {
    std::string name = target.filename().string();
    name.insert(0, 1, '.');
    name.append(".raeval-").append(std::to_string(random() % 1000000000000ULL));
    temporary = target.parent_path() / name;
    errno = 0;
    // Mode "x" fails with EEXIST rather than open a file that is already there, so a name in use
    // leads to another random one; any other error ends the attempts.
    file.reset(std::fopen(temporary.c_str(), "wbx"));
    if (file) {
      rememberTemporary(temporary);
    } else if (errno != EEXIST) {
      temporary.clear();
      fail(errno);
    }
  }
  if (!file) {
    temporary.clear();
    fail(EEXIST);
  }
}

OutputFile::~OutputFile() {
  file.reset();
  // Still set when commit was not reached or failed; a successful commit empties it, so the result
  // is not removed.
  if (!temporary.empty()) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
  }
  hasPendingTemporary = 0;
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
  errno = 0;
  // release() comes first because fclose gives up the stream even when it fails, and the
  // destructor must not close it again.
  if (std::fclose(file.release()) != 0) {
    fail(errno != 0 ? errno : EIO);
  }
  if (temporary.empty()) {
    return;
  }
  std::error_code error;
  // The rename puts a new file in the old one's place, so the old permissions are carried over
  // beforehand.
  if (fs::exists(existing)) {
    fs::permissions(temporary, existing.permissions(), error);
  }
  // Renaming comes last, once all bytes are written out and the file is closed: until then the old
  // file stands untouched.
  fs::rename(temporary, target, error);
  if (error) {
    fail(error.value());
  }
  temporary.clear();
}

}  // namespace raeval
