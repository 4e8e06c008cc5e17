#pragma once

#include <atomic>
#include <cstddef>

namespace raeval {

// The flag that interrupts the evaluation running on this thread: the flag
// of its context (what the shell's Ctrl-C sets), made current for the
// table model's long loops while a scope of it lives. None: nothing
// interrupts. An evaluation looks at it before each node and every
// ROWS_BETWEEN_LOOKS rows of its loops, so that it stops within a fraction
// of a second.
class InterruptionScope {
 public:
  explicit InterruptionScope(std::atomic<bool>* flag);
  InterruptionScope(const InterruptionScope&) = delete;
  InterruptionScope& operator=(const InterruptionScope&) = delete;
  ~InterruptionScope();

 private:
  std::atomic<bool>* before;
};

// Throws the Error "interrupted" when the current flag is set, and clears
// it.
void stopIfInterrupted();

// How many rows a loop over rows goes between two looks: a look is one
// load, and a few thousand rows take some microseconds.
inline constexpr std::size_t ROWS_BETWEEN_LOOKS = 4096;

}  // namespace raeval
