#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "store/Source.h"

namespace raeval {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The database file, read by position. A file that cannot be read by
// position (a pipe) is read whole into memory first. What is held is mapped
// into memory from the file: reading it into fresh memory would cost a page
// fault for every 4 KiB, where a mapping faults in 64 KiB at a time. Failures
// are Errors naming the path and the system's reason.
class FileSource : public Source {
 public:
  explicit FileSource(std::string path);
  std::size_t read(std::uint64_t offset, char* buffer, std::size_t size) override;
  Held hold(std::uint64_t offset, std::size_t size) override;

 private:
  std::string path;
  File file;
  std::string whole;  // the content of a file that cannot be read by position
  bool seekable = true;
};

// Reading a mapped part of the database file after the file has shrunk
// raises SIGBUS. From the call on, that ends the program as a fatal error
// ("the database file changed while raeval was reading it", exit status 1),
// the temporary result file removed.
void stopWhenTheDatabaseShrinks();

// Whether the two paths name one file, through symbolic or hard links too.
bool sameFile(const std::string& first, const std::string& second);

// The result file, written so that it is either the old file or the whole
// new one, never a part: a regular file (or a path that does not exist yet)
// is written as a temporary file beside it, renamed over it by commit().
// Other files (a terminal, a pipe, /dev/null) are written to directly.
// Failures are Errors naming the path and the reason; a temporary file that
// is not committed is removed.
class OutputFile {
 public:
  explicit OutputFile(std::string path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  void write(std::string_view text);
  void commit();

 private:
  [[noreturn]] void fail(int error) const;

  std::string path;
  File file;
  std::filesystem::path temporary;  // empty when writing to the file directly
  std::filesystem::path target;
  std::filesystem::file_status existing;
};

}  // namespace raeval
