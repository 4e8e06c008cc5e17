#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace raeval {

// What the workers that run jobs are held to.
struct WorkerLimits {
  std::size_t workers = 1;             // at once
  double timeoutSeconds = 5;           // of one evaluation
  std::size_t memoryMegabytes = 1024;  // of one worker's address space
};

// How one job ended: done, with what it gave; or its worker killed for
// passing the time limit, or dead of itself (a crash, or memory that could
// not be had where it could not be refused).
struct JobOutcome {
  enum class End { Done, TimedOut, Died };
  End end = End::Done;
  std::string result;
};

// A job's work, run in a worker: `evaluating` is called as each evaluation
// begins, which starts its time; the text returned is the job's result.
using Work = std::function<std::string(std::size_t job, const std::function<void()>& evaluating)>;

// Runs jobs 0 to `jobs` - 1 in worker processes forked from this one, so
// that they share what it has loaded, and gives each job's outcome. A
// worker that passes its time is killed and replaced, and a worker that
// dies is replaced; the other jobs go on. Each worker's address space is
// held to the memory limit (not in a build with AddressSanitizer, whose
// shadow memory would pass any such limit).
std::vector<JobOutcome> runInWorkers(std::size_t jobs, const WorkerLimits& limits,
                                     const Work& work);

}  // namespace raeval
