// libFuzzer entry: a whole run on any database text, in memory. Whatever
// the input, the run must end with a result or an error, never a crash, a
// sanitizer report, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "driver/Run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const raeval::RunResult outcome =
      raeval::run(std::string_view(reinterpret_cast<const char*>(data), size));
  // A run either fails with a message or gives a result; never both, never
  // neither.
  if (outcome.failed() == !outcome.result.empty()) {
    __builtin_trap();
  }
  return 0;
}
