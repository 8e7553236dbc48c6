#include "platform/parallel.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace s3d {
namespace {

// The process whose threads the library started: a child made by fork has none of them, and
// the library's state may have been copied with a lock held, so the child runs everything in
// order on its one thread.
const pid_t libraryOwner = ::getpid();

bool inForkedChild() { return ::getpid() != libraryOwner; }

// how deep this thread is in runs that may use the workers
thread_local int runDepth = 0;

constexpr std::size_t kMaxWidth = 16;
// the stack of each of the library's threads: what a task needs, and small enough that all of
// them fit in the C library's cache of stacks (40 MB) once the probe below has ended
constexpr std::size_t kStackBytes = std::size_t{2} << 20;

// Holds every signal back on the calling thread while it lives.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_{};
};

struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
};

void* waitAtGate(void* data) {
  Gate& gate = *static_cast<Gate*>(data);
  std::unique_lock<std::mutex> lock(gate.mutex);
  gate.opened.wait(lock, [&] { return gate.open; });
  return nullptr;
}

// How many threads of the library's stack size can live at once, up to wanted: they are
// started here, all waiting, then ended. The library ends the process when it cannot start a
// thread it wants, so it is given no more than that; its threads then start on the stacks these
// left in the C library's cache instead of asking for fresh memory.
std::size_t startableThreads(std::size_t wanted) {
  const SignalsHeld held;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return 0;
  std::vector<pthread_t> threads;
  Gate gate;
  if (pthread_attr_setstacksize(&attributes, kStackBytes) == 0) {
    try {
      threads.reserve(wanted);
      for (pthread_t thread; threads.size() < wanted && pthread_create(&thread, &attributes, waitAtGate, &gate) == 0;)
        threads.push_back(thread);
    } catch (const std::bad_alloc&) {
    }
  }
  pthread_attr_destroy(&attributes);
  {
    const std::lock_guard<std::mutex> lock(gate.mutex);
    gate.open = true;
  }
  gate.opened.notify_all();
  for (const pthread_t thread : threads) pthread_join(thread, nullptr);
  return threads.size();
}

// The library's settings, made once per process before its first run: how many threads a run
// uses at most, the caller's included.
std::size_t startLibrary() {
  const auto cores = static_cast<std::size_t>(std::max(1, tbb::info::default_concurrency()));
  const std::size_t width = 1 + startableThreads(std::min(cores, kMaxWidth) - 1);
  if (width > 1) {
    static const tbb::global_control stack(tbb::global_control::thread_stack_size, kStackBytes);
    static const tbb::global_control most(tbb::global_control::max_allowed_parallelism, width);
  }
  return width;
}

std::size_t libraryWidth() {
  static const std::size_t width = startLibrary();
  return width;
}

// Holds every signal back on the calling thread during a run that may start the library's
// workers: they take the mask of the thread that starts them, and later ones that of a worker,
// so none of them ever takes an interrupt meant for the thread that holds signals back around
// its file renames. Restores the caller's own mask at the end.
class RunScope {
 public:
  RunScope() {
    if (runDepth++ == 0) held_.emplace();
  }
  ~RunScope() { --runDepth; }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  std::optional<SignalsHeld> held_;
};

// The failure of the lowest task, kept while the others go on.
class LowestFailure {
 public:
  void run(const std::function<void(std::size_t)>& work, std::size_t task) {
    try {
      work(task);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_ || task < task_) {
        failure_ = std::current_exception();
        task_ = task;
      }
    }
  }
  void rethrow() {
    if (std::exception_ptr failure = std::exchange(failure_, nullptr)) std::rethrow_exception(failure);
  }

 private:
  std::mutex mutex_;
  std::exception_ptr failure_;
  std::size_t task_ = 0;
};

void runInOrder(std::size_t tasks, const std::function<void(std::size_t)>& work) {
  for (std::size_t t = 0; t < tasks; ++t) work(t);
}

}  // namespace

void RunParallel(std::size_t tasks, const std::function<void(std::size_t)>& work) {
  if (tasks <= 1 || ParallelWidth() == 1) return runInOrder(tasks, work);
  LowestFailure failure;
  {
    const RunScope scope;
    tbb::parallel_for(std::size_t{0}, tasks, [&](std::size_t t) { failure.run(work, t); });
  }
  failure.rethrow();
}

std::size_t ParallelWidth() { return inForkedChild() ? 1 : libraryWidth(); }

void RunParallelRanges(std::size_t count, std::size_t minimum,
                       const std::function<void(std::size_t, std::size_t)>& work) {
  if (count == 0) return;
  const std::size_t most = std::max<std::size_t>(1, count / std::max<std::size_t>(1, minimum));
  const std::size_t ranges = most == 1 ? 1 : std::min(most, ParallelWidth() * 4);
  const std::size_t step = (count + ranges - 1) / ranges;
  RunParallel((count + step - 1) / step, [&](std::size_t r) {
    const std::size_t begin = r * step;
    work(begin, std::min(count, begin + step));
  });
}

}  // namespace s3d
