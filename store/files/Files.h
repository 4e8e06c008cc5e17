#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "store/files/FileAccess.h"
#include "store/files/Source.h"

namespace raeval {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The database file, read by position. A file that cannot be read by
// position (a pipe) is read whole into memory first. What is held is mapped
// into memory from the file: reading it into fresh memory would cost a page
// fault for every 4 KiB, where a mapping faults in 64 KiB at a time. Failures
// are Errors naming the path and the system's reason; a device (/dev/zero, a
// terminal) is refused, since it may never end.
class FileSource : public Source {
 public:
  // `what` names the file in messages: "cannot read WHAT PATH: REASON".
  explicit FileSource(std::string path, std::string_view what = "database file");
  // Standard input, read whole at once: it can be read only once, and the
  // result's copy of the database is what was read.
  struct StandardInput {};
  explicit FileSource(StandardInput);
  std::size_t read(std::uint64_t offset, char* buffer, std::size_t size) override;
  Held hold(std::uint64_t offset, std::size_t size) override;
  // The file at the path is the one opened, with the size and modification
  // time it had then, and the copy read all of it. A file that cannot be
  // read by position was read whole at once and cannot change under the run.
  void expectUnchanged(std::optional<std::uint64_t> bytesCopied) const override;

 private:
  std::string path;
  std::string_view what = "database file";  // a literal
  File file;
  // Reads the rest of `stream` into `whole`.
  void readWhole(std::FILE* stream);

  std::string whole;  // the content of a file that cannot be read by position
  bool seekable = true;
  struct stat opened = {};  // the file as it was when opened
};

// The machine's files, as the program and its subcommands give them to
// the engine.
class SystemFiles : public FileAccess {
 public:
  std::string read(const std::string& path, std::string_view what) override;
  bool same(const std::string& first, const std::string& second) override;
  void write(const std::string& path, std::string_view text) override;
};

// The whole text of the file at `path`, read now, so that editing the file
// later changes nothing read from it. An Error as FileSource gives one.
std::string readFile(const std::string& path, std::string_view what = "database file");

// Whether OutputFile writes `path` as a new file that replaces it only at
// commit (a regular file, or none yet), rather than writing to it directly.
bool replacedWhole(const std::string& path);

// Whether the two paths name one file, through symbolic or hard links too.
bool sameFile(const std::string& first, const std::string& second);
// Whether standard input is the regular file at `path`, as `< FILE` makes it.
bool isStandardInput(const std::string& path);

// The result file, written so that it is either the old file or the whole
// new one, never a part, and so that no run leaves anything else behind. A
// regular file (or a path that does not exist yet) is written as an unnamed
// file in its folder, which is given a name only by commit(): linked as a
// temporary, then renamed over the target. Where the file system has no
// unnamed files, and always in a build with RAEVAL_POSIX_ONLY (unnamed files
// and their linking through /proc are Linux's own), it is written as a
// named temporary from the start, which the destructor, or a fatal signal
// (see handleSignals), removes when it is not committed. Other files (a
// terminal, a pipe, /dev/null) are written to directly. An existing file is
// replaced only where writing it in place would be allowed, and the
// replacement keeps its mode and, where the process may set them, its owner
// and group. Failures are Errors naming the path and the reason.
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
  // Creates a named temporary beside the target, open for writing in
  // `file` when `open` is set, or as a link to the unnamed file otherwise.
  void nameTemporary(bool open);

  std::string path;
  File file;
  std::filesystem::path target;     // empty when writing to the file directly
  std::filesystem::path temporary;  // the named temporary, while it exists
  bool unnamed = false;             // written as an unnamed file
  struct stat existing = {};        // the file replaced, when `replaces`
  bool replaces = false;
};

// From the call on, SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the named
// temporary result file, if there is one, before ending the program as
// they would have (status 128 + the signal's number). And SIGBUS, which
// reading a mapped part of the database file raises once the file has
// shrunk, ends it as a fatal error: "the database file changed while raeval
// was reading it", exit status 1, the temporary removed.
void handleSignals();

}  // namespace raeval
