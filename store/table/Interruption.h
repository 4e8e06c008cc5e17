#pragma once

#include <cstddef>

namespace raeval {

// Asks the evaluation under way to stop, with the Error "interrupted": what
// Ctrl-C in the shell does. Safe to call from a signal handler. An
// evaluation looks before each node and every ROWS_BETWEEN_LOOKS rows of
// its long loops, so that it stops within a fraction of a second; an
// interruption asked for while nothing is evaluated stops the next
// evaluation, unless cleared first.
void requestInterruption();
void clearInterruption();
bool interruptionRequested();

// Throws the Error "interrupted" when an interruption was asked for, and
// clears the request.
void stopIfInterrupted();

// How many rows a loop over rows goes between two looks: a look is one
// load, and a few thousand rows take some microseconds.
inline constexpr std::size_t ROWS_BETWEEN_LOOKS = 4096;

}  // namespace raeval
