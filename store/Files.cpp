#include "store/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "store/Error.h"
#include "store/Text.h"

namespace raeval {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void failReading(const std::string& path, int error) {
  throw Error("cannot read database file " + quote(path) + ": " + std::strerror(error));
}

[[noreturn]] void failWriting(const std::string& path, int error) {
  throw Error("cannot write result file " + quote(path) + ": " + std::strerror(error));
}

// Writes the whole text and closes the file, reporting the first failure:
// a full disk shows only when the buffer is flushed or the file closed.
void writeAndClose(File file, const std::string& path, std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() ||
      std::fflush(file.get()) != 0) {
    failWriting(path, errno != 0 ? errno : EIO);
  }
  errno = 0;
  if (std::fclose(file.release()) != 0) {
    failWriting(path, errno != 0 ? errno : EIO);
  }
}

// Creates a new file with a name no other file has, next to `target`.
File createTemporaryBeside(const fs::path& target, fs::path& temporary, const std::string& path) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const fs::path folder = target.parent_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = target.filename().string();
    name.insert(0, 1, '.');
    name.append(".raeval-").append(std::to_string(random() % 1000000000000ULL));
    temporary = folder / name;
    errno = 0;
    if (File file{std::fopen(temporary.c_str(), "wbx")}) {
      return file;
    }
    if (errno != EEXIST) {
      failWriting(path, errno);
    }
  }
  failWriting(path, EEXIST);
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

std::string readFile(const std::string& path) {
  errno = 0;
  File file{std::fopen(path.c_str(), "rb")};
  if (!file) {
    failReading(path, errno);
  }
  std::string text;
  char buffer[1 << 16];
  while (true) {
    const std::size_t count = std::fread(buffer, 1, sizeof buffer, file.get());
    text.append(buffer, count);
    if (count < sizeof buffer) {
      break;
    }
  }
  if (std::ferror(file.get())) {
    failReading(path, errno != 0 ? errno : EIO);
  }
  return text;
}

bool sameFile(const std::string& first, const std::string& second) {
  std::error_code error;
  return fs::equivalent(first, second, error) && !error;
}

void writeFileAtomically(const std::string& path, std::string_view text) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    errno = 0;
    File file{std::fopen(path.c_str(), "wb")};
    if (!file) {
      failWriting(path, errno);
    }
    writeAndClose(std::move(file), path, text);
    return;
  }
  const fs::path target = replacedFile(path);
  fs::path temporary;
  File file = createTemporaryBeside(target, temporary, path);
  try {
    writeAndClose(std::move(file), path, text);
    if (fs::exists(status)) {
      fs::permissions(temporary, status.permissions(), error);
    }
    fs::rename(temporary, target, error);
    if (error) {
      failWriting(path, error.value());
    }
  } catch (...) {
    fs::remove(temporary, error);
    throw;
  }
}

}  // namespace raeval
