#include "store/table/Interruption.h"

#include <csignal>

#include "store/messages/Error.h"

namespace raeval {

namespace {

volatile std::sig_atomic_t interruptionAsked = 0;

}  // namespace

void requestInterruption() {
  interruptionAsked = 1;
}

void clearInterruption() {
  interruptionAsked = 0;
}

bool interruptionRequested() {
  return interruptionAsked != 0;
}

void stopIfInterrupted() {
  if (interruptionAsked != 0) {
    interruptionAsked = 0;
    throw Error("interrupted");
  }
}

}  // namespace raeval
