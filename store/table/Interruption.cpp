#include "store/table/Interruption.h"

#include "store/messages/Error.h"

namespace raeval {

namespace {

// Lock-free, so that a signal handler may set one.
static_assert(std::atomic<bool>::is_always_lock_free);

thread_local std::atomic<bool>* current = nullptr;

}  // namespace

InterruptionScope::InterruptionScope(std::atomic<bool>* flag) : before(current) {
  current = flag;
}

InterruptionScope::~InterruptionScope() {
  current = before;
}

void stopIfInterrupted() {
  if (current != nullptr && current->exchange(false, std::memory_order_relaxed)) {
    throw Error("interrupted");
  }
}

}  // namespace raeval
