#pragma once

#include <string>
#include <string_view>

namespace raeval {

// The whole file, or an Error naming the path and the system's reason.
std::string readFile(const std::string& path);

// Whether the two paths name one file, through symbolic or hard links too.
bool sameFile(const std::string& first, const std::string& second);

// Replaces the file at `path` with `text` so that it is either the old file
// or the whole new one, never a part: a regular file (or a path that does not
// exist yet) gets a temporary file beside it that is renamed over it. Other
// files (a terminal, a pipe, /dev/null) are written to directly. Throws an
// Error naming the path and the reason on any failure, and leaves no
// temporary file behind.
void writeFileAtomically(const std::string& path, std::string_view text);

}  // namespace raeval
