// Work spread over threads: every task runs once, failures come back, nesting and fork work.
#include "platform/parallel.h"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The signals the thread holds back, from its SigBlk line.
unsigned long long blockedSignals(const std::filesystem::path& task) {
  // Reads the thread's status file under /proc and parses the hexadecimal mask after the seven
  // characters of "SigBlk:". A thread without that line records a failure and returns 0, so the
  // caller's per-signal checks fail too.
  std::ifstream status(task / "status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigBlk:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 16);
  }
  ADD_FAILURE() << "no SigBlk in " << task;
  return 0;
}

// Signals are numbered from 1, so bit n-1 of the mask stands for signal n: signal 2 gives 0x2 and
// signal 15 gives 0x4000.
constexpr unsigned long long bit(int signal) { return 1ull << (signal - 1); }

TEST(RunParallel, RunsEveryTaskOnce) {
  // With zero tasks no call may happen at all. Each task has its own counter, so a task run twice
  // or skipped shows as 2 or 0 together with its index.
  for (const size_t tasks : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, size_t{1000}}) {
    std::vector<std::atomic<int>> runs(tasks);
    s3d::RunParallel(tasks, [&](size_t t) { runs[t].fetch_add(1); });
    for (size_t t = 0; t < tasks; ++t) EXPECT_EQ(runs[t].load(), 1) << tasks << " tasks, task " << t;
  }
  EXPECT_GE(s3d::ParallelWidth(), 1u);
}

TEST(RunParallel, RethrowsTheLowestTasksFailureAfterAllRan) {
  std::atomic<int> ran{0};
  try {
    s3d::RunParallel(200, [&](size_t t) {
      ran.fetch_add(1);
      // Three tasks fail, and the one that throws first in time need not be the lowest. The
      // message names the index, so the catch can check that task 40's failure is the one
      // rethrown.
      if (t == 150 || t == 40 || t == 90) throw std::runtime_error(std::to_string(t));
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "40");
  }
  // Every task ran although three threw: a failure does not stop the tasks not yet started.
  EXPECT_EQ(ran.load(), 200);
  // the pool still works afterwards
  std::atomic<int> again{0};
  s3d::RunParallel(50, [&](size_t) { again.fetch_add(1); });
  EXPECT_EQ(again.load(), 50);
}

TEST(RunParallel, NestedRunsFinish) {
  std::vector<std::atomic<int>> runs(64 * 64);
  s3d::RunParallel(64, [&](size_t outer) {
    // Each inner task writes slot outer*64+inner, which is unique for each pair. The outer run
    // returning at all is part of the check.
    s3d::RunParallel(64, [&](size_t inner) { runs[outer * 64 + inner].fetch_add(1); });
  });
  for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
}

TEST(RunParallelRanges, CoversTheCountOnceInDisjointRanges) {
  // The cases cover a zero count, a minimum larger than the count and a minimum of 0.
  const struct {
    size_t count, minimum;
  } cases[] = {{0, 1}, {1, 1}, {5, 100}, {1000, 1}, {100000, 1000}, {12345, 0}};
  for (const auto& c : cases) {
    std::vector<std::atomic<int>> hits(c.count);
    std::atomic<size_t> calls{0};
    s3d::RunParallelRanges(c.count, c.minimum, [&](size_t begin, size_t end) {
      EXPECT_LT(begin, end);
      calls.fetch_add(1);
      for (size_t i = begin; i < end; ++i) hits[i].fetch_add(1);
    });
    for (size_t i = 0; i < c.count; ++i) ASSERT_EQ(hits[i].load(), 1) << c.count << " at " << i;
    if (c.count > 0) {
      // The call count may not exceed the count divided by the minimum, with a minimum of 0
      // counted as 1 and at least one call allowed: 100000 with minimum 1000 allows 100 ranges, 5
      // with minimum 100 allows 1.
      EXPECT_LE(calls.load(), std::max<size_t>(1, c.count / std::max<size_t>(1, c.minimum)));
    }
  }
}

TEST(RunParallel, TheLibrarysThreadsTakeNoSignals) {
  sigset_t before;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  // tasks that last, so that every thread there is to be had joins in
  for (int run = 0; run < 3; ++run) {
    s3d::RunParallel(s3d::ParallelWidth() * 4, [](size_t) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
  }
  // A run whose tasks all throw must leave the signal masks as they were too.
  EXPECT_THROW(s3d::RunParallel(8, [](size_t) { throw std::runtime_error("x"); }), std::runtime_error);
  // the caller's own mask is as it was
  sigset_t after;
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) EXPECT_EQ(sigismember(&before, signal), sigismember(&after, signal));
  // The calling thread is left out by its kernel thread id; every other thread listed in
  // /proc/self/task must block all three signals.
  const auto self = std::to_string(::syscall(SYS_gettid));
  size_t others = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    ++others;
    const unsigned long long blocked = blockedSignals(task.path());
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      EXPECT_NE(blocked & bit(signal), 0u) << "thread " << task.path().filename() << ", signal " << signal;
    }
  }
  // With a width of 1 the work may run on the caller alone, so other threads are required only
  // when the width is larger.
  if (s3d::ParallelWidth() > 1) {
    EXPECT_GT(others, 0u);
  }
}

TEST(RunParallel, WorksInAForkedChild) {
  s3d::RunParallel(16, [](size_t) {});  // the parent's pool is running
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child ends with _exit, which skips atexit handlers and stdio flushing, and reports its
  // result only through the exit status.
  if (child == 0) {
    std::atomic<int> ran{0};
    s3d::RunParallel(100, [&](size_t) { ran.fetch_add(1); });
    ::_exit(ran.load() == 100 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Passes only when the child exited normally with status 0, which it does only if all 100 tasks
  // ran there.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
