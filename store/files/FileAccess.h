#pragma once

#include <string>
#include <string_view>

namespace raeval {

// The files a front end lets the engine read and write by path, for the
// shell's \read and \save: the program's are the machine's (SystemFiles),
// and the page has none. The engine itself holds no platform code.
class FileAccess {
 public:
  virtual ~FileAccess() = default;
  // The whole text of the file at `path`; an Error naming it as `what`
  // ("cannot read WHAT PATH: REASON") when it cannot be read.
  virtual std::string read(const std::string& path, std::string_view what) = 0;
  // Whether the two paths name one file.
  virtual bool same(const std::string& first, const std::string& second) = 0;
  // Replaces the file at `path` by `text`: whole, or not at all.
  virtual void write(const std::string& path, std::string_view text) = 0;
};

}  // namespace raeval
