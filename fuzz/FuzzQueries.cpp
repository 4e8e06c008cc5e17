// libFuzzer entry over the query model (QueryModel.h): each input becomes a
// well-formed database and query whose results are checked against the
// model. A violation is described on standard error, then traps, and
// libFuzzer keeps the input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "fuzz/QueryModel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const raeval::model::Checked checked = raeval::model::check(std::span(data, size));
  if (checked.violation) {
    std::fputs(raeval::model::describe(*checked.violation).c_str(), stderr);
    __builtin_trap();
  }
  return 0;
}
