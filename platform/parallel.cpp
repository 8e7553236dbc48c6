#include "platform/parallel.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace s3d {
namespace {

constexpr std::size_t kMaxWidth = 16;

// set in the pool's threads, and in a thread while it holds the pool for a run of its own
thread_local bool insideRun = false;

std::size_t usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

// One run handed to the workers: tasks are claimed one at a time from next.
struct Job {
  const std::function<void(std::size_t)>* work = nullptr;
  std::size_t tasks = 0;
  std::atomic<std::size_t> next{0};
  std::mutex failureMutex;
  std::exception_ptr failure;
  std::size_t failedTask = 0;

  void runTasks() {
    for (std::size_t t; (t = next.fetch_add(1, std::memory_order_relaxed)) < tasks;) {
      try {
        (*work)(t);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failureMutex);
        if (!failure || t < failedTask) {
          failure = std::current_exception();
          failedTask = t;
        }
      }
    }
  }
};

class Pool {
 public:
  Pool() : owner_(::getpid()) {
    const std::size_t wanted = std::min(usableCores(), kMaxWidth);
    // the workers take no signals: an interrupt must reach the thread that holds signals back
    // around its file renames, not a reader that happens to be running
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    for (std::size_t i = 1; i < wanted; ++i) {
      try {
        threads_.emplace_back([this] { serve(); });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: fewer do the work
      }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  bool ownedByThisProcess() const { return owner_ == ::getpid(); }
  std::size_t width() const { return threads_.size() + 1; }

  // Hands job to the workers, the caller then holding the pool until finish(); false when
  // another thread's run holds it.
  bool tryStart(Job& job, std::unique_lock<std::mutex>& running) {
    running = std::unique_lock<std::mutex>(runMutex_, std::try_to_lock);
    if (!running.owns_lock()) return false;
    job_.store(&job, std::memory_order_relaxed);
    busy_.store(threads_.size(), std::memory_order_relaxed);
    bool anyAsleep = false;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      generation_.fetch_add(1, std::memory_order_release);
      anyAsleep = sleepers_ > 0;
    }
    if (anyAsleep) wake_.notify_all();
    return true;
  }

  // Waits until every worker is done with the job.
  void finish(std::unique_lock<std::mutex>& running) {
    if (!spinUntil([this] { return busy_.load(std::memory_order_acquire) == 0; })) {
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, [this] { return busy_.load(std::memory_order_acquire) == 0; });
    }
    job_.store(nullptr, std::memory_order_relaxed);
    running.unlock();
  }

 private:
  // The reader hands out a chunk's runs close after one another: waiting 30 microseconds
  // before sleeping catches the next one without a wake-up (reading 12-17 % faster on eight
  // cores, the same on two); the 500 we waited before burnt processor time for nothing.
  template <class Ready>
  static bool spinUntil(Ready ready) {
    constexpr auto kSpin = std::chrono::microseconds(30);
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (unsigned i = 0;; ++i) {
      if (ready()) return true;
      if (i % 16 == 15 && std::chrono::steady_clock::now() > until) return false;
      std::this_thread::yield();
    }
  }

  void serve() {
    insideRun = true;
    std::size_t seen = 0;
    for (;;) {
      const auto fresh = [&] { return generation_.load(std::memory_order_acquire) != seen; };
      if (!spinUntil(fresh)) {
        std::unique_lock<std::mutex> lock(mutex_);
        ++sleepers_;
        wake_.wait(lock, fresh);
        --sleepers_;
      }
      seen = generation_.load(std::memory_order_acquire);
      job_.load(std::memory_order_relaxed)->runTasks();
      if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        const std::lock_guard<std::mutex> lock(mutex_);
        done_.notify_one();
      }
    }
  }

  pid_t owner_;
  std::vector<std::thread> threads_;
  std::mutex runMutex_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::atomic<Job*> job_{nullptr};
  std::atomic<std::size_t> busy_{0};
  std::atomic<std::size_t> generation_{0};
  std::size_t sleepers_ = 0;  // under mutex_
};

// The pool lives as long as the process: its threads sleep between runs. A child made by
// fork has none of them, so it starts a pool of its own.
Pool& pool() {
  static std::mutex mutex;
  static Pool* current = nullptr;
  const std::lock_guard<std::mutex> lock(mutex);
  if (current == nullptr || !current->ownedByThisProcess()) current = new Pool();
  return *current;
}

void runInOrder(std::size_t tasks, const std::function<void(std::size_t)>& work) {
  for (std::size_t t = 0; t < tasks; ++t) work(t);
}

}  // namespace

void RunParallel(std::size_t tasks, const std::function<void(std::size_t)>& work) {
  if (tasks <= 1 || insideRun) return runInOrder(tasks, work);
  Pool& p = pool();
  if (p.width() == 1) return runInOrder(tasks, work);
  Job job;
  job.work = &work;
  job.tasks = tasks;
  std::unique_lock<std::mutex> running;
  if (!p.tryStart(job, running)) return runInOrder(tasks, work);
  insideRun = true;
  job.runTasks();
  p.finish(running);
  insideRun = false;
  if (job.failure) std::rethrow_exception(job.failure);
}

struct BackgroundRun::State {
  std::function<void(std::size_t)> work;
  std::unique_ptr<Job> job;
  Pool* pool = nullptr;
  std::unique_lock<std::mutex> running;  // held while the workers have the job
  std::exception_ptr failure;            // of tasks run on the caller
};

BackgroundRun::BackgroundRun() : state_(std::make_unique<State>()) {}

BackgroundRun::~BackgroundRun() {
  try {
    wait();
  } catch (...) {
  }
}

void BackgroundRun::start(std::size_t tasks, std::function<void(std::size_t)> work) {
  wait();
  State& s = *state_;
  s.work = std::move(work);
  s.job = std::make_unique<Job>();
  s.job->work = &s.work;
  s.job->tasks = tasks;
  Pool* p = tasks == 0 || insideRun ? nullptr : &pool();
  if (p != nullptr && p->width() > 1 && p->tryStart(*s.job, s.running)) {
    s.pool = p;
    insideRun = true;  // this thread holds the pool: its own runs meanwhile go in order
    return;
  }
  s.job->runTasks();
  s.failure = s.job->failure;
  s.job.reset();
}

void BackgroundRun::wait() {
  State& s = *state_;
  if (s.running.owns_lock()) {
    s.pool->finish(s.running);
    insideRun = false;
    s.failure = s.job->failure;
  }
  s.job.reset();
  if (std::exception_ptr failure = std::exchange(s.failure, nullptr)) std::rethrow_exception(failure);
}

std::size_t ParallelWidth() { return pool().width(); }

void RunParallelRanges(std::size_t count, std::size_t minimum,
                       const std::function<void(std::size_t, std::size_t)>& work) {
  if (count == 0) return;
  const std::size_t most = std::max<std::size_t>(1, count / std::max<std::size_t>(1, minimum));
  const std::size_t ranges = std::min(most, insideRun ? std::size_t{1} : ParallelWidth() * 4);
  const std::size_t step = (count + ranges - 1) / ranges;
  RunParallel((count + step - 1) / step, [&](std::size_t r) {
    const std::size_t begin = r * step;
    work(begin, std::min(count, begin + step));
  });
}

}  // namespace s3d
