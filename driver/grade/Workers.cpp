#include "driver/grade/Workers.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#if defined(__linux__) && !defined(RAEVAL_POSIX_ONLY)
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "store/messages/Error.h"

#if defined(__SANITIZE_ADDRESS__)
#define RAEVAL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RAEVAL_ADDRESS_SANITIZER 1
#endif
#endif

namespace raeval {

namespace {

using Clock = std::chrono::steady_clock;

// The messages of a worker: a byte as each evaluation begins, and a job's
// result as a byte, its length in eight bytes and its text.
constexpr char EVALUATING = 'E';
constexpr char RESULT = 'R';
constexpr std::size_t LENGTH_BYTES = sizeof(std::uint64_t);

// Moves `size` bytes through `move` (read or write), a piece at a time as
// the pipe takes them: whether all went.
template <class Bytes, class Move>
bool moveAll(int descriptor, Bytes* bytes, std::size_t size, Move move) {
  while (size > 0) {
    const ssize_t count = move(descriptor, bytes, size);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return false;
    }
    bytes += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

bool writeAll(int descriptor, const char* bytes, std::size_t size) {
  return moveAll(descriptor, bytes, size, ::write);
}

bool readAll(int descriptor, char* bytes, std::size_t size) {
  return moveAll(descriptor, bytes, size, ::read);
}

// The worker's side: jobs read from `jobs` until it closes, messages
// written to `messages`. Never returns.
[[noreturn]] void serve(pid_t parent, int jobs, int messages, const WorkerLimits& limits,
                        const Work& work) {
#if defined(__linux__) && !defined(RAEVAL_POSIX_ONLY)
  // A worker outlives no grader: with the grader gone, nothing would hold
  // a runaway evaluation to its time.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  if (getppid() != parent) {
    _exit(1);
  }
#ifndef RAEVAL_ADDRESS_SANITIZER
  const rlim_t bytes = static_cast<rlim_t>(limits.memoryMegabytes) * 1024 * 1024;
  const struct rlimit memory = {bytes, bytes};
  setrlimit(RLIMIT_AS, &memory);
#else
  (void)limits;
#endif
  const std::function<void()> evaluating = [messages] {
    if (!writeAll(messages, &EVALUATING, 1)) {
      _exit(1);
    }
  };
  try {
    std::uint64_t job = 0;
    while (readAll(jobs, reinterpret_cast<char*>(&job), sizeof job)) {
      const std::string result = work(static_cast<std::size_t>(job), evaluating);
      const std::uint64_t length = result.size();
      if (!writeAll(messages, &RESULT, 1) ||
          !writeAll(messages, reinterpret_cast<const char*>(&length), LENGTH_BYTES) ||
          !writeAll(messages, result.data(), result.size())) {
        _exit(1);
      }
    }
  } catch (...) {
    _exit(2);
  }
  _exit(0);
}

// One worker, as the parent sees it.
struct Worker {
  pid_t pid = -1;
  int jobs = -1;      // written by the parent
  int messages = -1;  // read by the parent
  std::optional<std::size_t> job;
  Clock::time_point deadline;
  std::string received;  // of messages not yet whole
};

class Pool {
 public:
  Pool(std::size_t jobs, const WorkerLimits& limits, const Work& work)
      : outcomes(jobs), limits(limits), work(work) {}
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  // Whatever ends the run, no worker is left behind.
  ~Pool() {
    for (Worker& worker : workers) {
      retire(worker, true);
    }
  }

  std::vector<JobOutcome> run() {
    for (std::size_t i = 0; i < std::min(limits.workers, outcomes.size()); ++i) {
      workers.push_back(spawn());
    }
    while (finished < outcomes.size()) {
      assignJobs();
      waitForMessages();
      killLateWorkers();
    }
    for (Worker& worker : workers) {
      retire(worker, false);
    }
    return std::move(outcomes);
  }

 private:
  std::chrono::duration<double> timeout() const {
    return std::chrono::duration<double>(limits.timeoutSeconds);
  }

  Worker spawn() {
    int toWorker[2];
    int fromWorker[2];
    if (pipe(toWorker) != 0 || pipe(fromWorker) != 0) {
      throw Error(std::string("cannot start a worker: ") + std::strerror(errno));
    }
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
      throw Error(std::string("cannot start a worker: ") + std::strerror(errno));
    }
    if (pid == 0) {
      // The other workers' pipes are theirs: held here, they would never
      // tell the parent that a worker has gone.
      for (const Worker& other : workers) {
        close(other.jobs);
        close(other.messages);
      }
      close(toWorker[1]);
      close(fromWorker[0]);
      serve(parent, toWorker[0], fromWorker[1], limits, work);
    }
    close(toWorker[0]);
    close(fromWorker[1]);
    Worker worker;
    worker.pid = pid;
    worker.jobs = toWorker[1];
    worker.messages = fromWorker[0];
    return worker;
  }

  // Ends `worker`: killed, or told that there are no more jobs; then waited for.
  void retire(Worker& worker, bool kill) {
    if (worker.pid < 0) {
      return;
    }
    if (kill) {
      ::kill(worker.pid, SIGKILL);
    }
    close(worker.jobs);
    close(worker.messages);
    int status = 0;
    while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    worker = Worker();
  }

  void end(Worker& worker, JobOutcome outcome) {
    outcomes[*worker.job] = std::move(outcome);
    worker.job.reset();
    ++finished;
  }

  // A worker that went (killed or dead), replaced while jobs remain.
  void replace(Worker& worker, JobOutcome::End how) {
    if (worker.job) {
      end(worker, {how, {}});
    }
    retire(worker, true);
    if (next < outcomes.size()) {
      worker = spawn();
    }
  }

  void assignJobs() {
    for (Worker& worker : workers) {
      if (worker.pid < 0 || worker.job || next >= outcomes.size()) {
        continue;
      }
      const std::uint64_t job = next++;
      worker.job = static_cast<std::size_t>(job);
      worker.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout());
      // A worker that cannot take the job has died: the job is charged to
      // it, so that workers that die at once cannot stop the batch.
      if (!writeAll(worker.jobs, reinterpret_cast<const char*>(&job), sizeof job)) {
        replace(worker, JobOutcome::End::Died);
      }
    }
  }

  void waitForMessages() {
    std::vector<pollfd> watched;
    std::vector<Worker*> owners;
    Clock::time_point earliest = Clock::time_point::max();
    for (Worker& worker : workers) {
      if (worker.job) {
        watched.push_back({worker.messages, POLLIN, 0});
        owners.push_back(&worker);
        earliest = std::min(earliest, worker.deadline);
      }
    }
    if (watched.empty()) {
      return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(earliest - Clock::now());
    const int waited = poll(watched.data(), watched.size(),
                            static_cast<int>(std::max<std::int64_t>(wait.count(), 0)));
    if (waited <= 0) {
      return;
    }
    for (std::size_t i = 0; i < watched.size(); ++i) {
      if (watched[i].revents != 0) {
        receive(*owners[i]);
      }
    }
  }

  void receive(Worker& worker) {
    char bytes[65536];
    const ssize_t count = read(worker.messages, bytes, sizeof bytes);
    if (count < 0 && errno == EINTR) {
      return;
    }
    if (count <= 0) {
      replace(worker, JobOutcome::End::Died);
      return;
    }
    worker.received.append(bytes, static_cast<std::size_t>(count));
    std::size_t used = 0;
    while (used < worker.received.size() && worker.job) {
      if (worker.received[used] == EVALUATING) {
        worker.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout());
        ++used;
        continue;
      }
      if (worker.received.size() - used < 1 + LENGTH_BYTES) {
        break;
      }
      std::uint64_t length = 0;
      std::memcpy(&length, worker.received.data() + used + 1, LENGTH_BYTES);
      if (worker.received.size() - used - 1 - LENGTH_BYTES < length) {
        break;
      }
      end(worker, {JobOutcome::End::Done, worker.received.substr(used + 1 + LENGTH_BYTES, length)});
      used += 1 + LENGTH_BYTES + length;
    }
    worker.received.erase(0, used);
  }

  void killLateWorkers() {
    const Clock::time_point now = Clock::now();
    for (Worker& worker : workers) {
      if (worker.job && now >= worker.deadline) {
        replace(worker, JobOutcome::End::TimedOut);
      }
    }
  }

  std::vector<JobOutcome> outcomes;
  const WorkerLimits& limits;
  const Work& work;
  std::vector<Worker> workers;
  std::size_t next = 0;      // the first job not yet given to a worker
  std::size_t finished = 0;  // jobs with an outcome
};

// Keeps SIGPIPE from ending the program while it lives: a worker that dies
// closes its pipe, which the parent may still write to.
class BrokenPipesIgnored {
 public:
  BrokenPipesIgnored() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous);
  }
  ~BrokenPipesIgnored() { sigaction(SIGPIPE, &previous, nullptr); }
  BrokenPipesIgnored(const BrokenPipesIgnored&) = delete;
  BrokenPipesIgnored& operator=(const BrokenPipesIgnored&) = delete;

 private:
  struct sigaction previous = {};
};

}  // namespace

std::vector<JobOutcome> runInWorkers(std::size_t jobs, const WorkerLimits& limits,
                                     const Work& work) {
  const BrokenPipesIgnored ignored;
  return Pool(jobs, limits, work).run();
}

}  // namespace raeval
