#include "store/table/Interruption.h"

#include <atomic>

#include "store/messages/Error.h"

namespace raeval {

namespace {

// Lock-free, so that a signal handler may set it.
std::atomic<bool> interruptionAsked = false;
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void requestInterruption() {
  interruptionAsked.store(true, std::memory_order_relaxed);
}

void clearInterruption() {
  interruptionAsked.store(false, std::memory_order_relaxed);
}

bool interruptionRequested() {
  return interruptionAsked.load(std::memory_order_relaxed);
}

void stopIfInterrupted() {
  if (interruptionAsked.exchange(false, std::memory_order_relaxed)) {
    throw Error("interrupted");
  }
}

}  // namespace raeval
