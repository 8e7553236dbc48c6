// Work spread over threads: every task runs once, failures come back, nesting and fork work.
#include "platform/parallel.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(RunParallel, RunsEveryTaskOnce) {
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
      if (t == 150 || t == 40 || t == 90) throw std::runtime_error(std::to_string(t));
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "40");
  }
  EXPECT_EQ(ran.load(), 200);
  // the pool still works afterwards
  std::atomic<int> again{0};
  s3d::RunParallel(50, [&](size_t) { again.fetch_add(1); });
  EXPECT_EQ(again.load(), 50);
}

TEST(RunParallel, NestedRunsFinish) {
  std::vector<std::atomic<int>> runs(64 * 64);
  s3d::RunParallel(64, [&](size_t outer) {
    s3d::RunParallel(64, [&](size_t inner) { runs[outer * 64 + inner].fetch_add(1); });
  });
  for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
}

TEST(RunParallelRanges, CoversTheCountOnceInDisjointRanges) {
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
      EXPECT_LE(calls.load(), std::max<size_t>(1, c.count / std::max<size_t>(1, c.minimum)));
    }
  }
}

TEST(RunParallel, WorksInAForkedChild) {
  s3d::RunParallel(16, [](size_t) {});  // the parent's pool is running
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::atomic<int> ran{0};
    s3d::RunParallel(100, [&](size_t) { ran.fetch_add(1); });
    ::_exit(ran.load() == 100 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

namespace {

TEST(BackgroundRun, RunsWhileTheCallerWorksAndWaits) {
  s3d::BackgroundRun run;
  std::vector<std::atomic<int>> runs(500);
  run.start(runs.size(), [&](size_t t) { runs[t].fetch_add(1); });
  // the caller's own runs meanwhile still finish
  std::atomic<int> mine{0};
  s3d::RunParallel(20, [&](size_t) { mine.fetch_add(1); });
  run.wait();
  EXPECT_EQ(mine.load(), 20);
  for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
  // one after another, each start waiting for the run before
  std::atomic<int> total{0};
  for (int i = 0; i < 50; ++i) run.start(10, [&](size_t) { total.fetch_add(1); });
  run.wait();
  EXPECT_EQ(total.load(), 500);
  run.wait();  // nothing to wait for
}

TEST(BackgroundRun, WaitRethrowsTheLowestFailure) {
  s3d::BackgroundRun run;
  run.start(100, [](size_t t) {
    if (t == 70 || t == 30) throw std::runtime_error(std::to_string(t));
  });
  try {
    run.wait();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "30");
  }
  run.wait();  // the failure is told once
  // inside a task of another run the tasks run at once, failures kept for wait()
  s3d::RunParallel(4, [](size_t) {
    s3d::BackgroundRun inner;
    inner.start(3, [](size_t t) {
      if (t == 1) throw std::runtime_error("inner");
    });
    EXPECT_THROW(inner.wait(), std::runtime_error);
  });
}

TEST(BackgroundRun, DestroyedWhileRunningWaitsForItsTasks) {
  std::atomic<int> ran{0};
  {
    s3d::BackgroundRun run;
    run.start(200, [&](size_t t) {
      ran.fetch_add(1);
      if (t == 5) throw std::runtime_error("dropped");
    });
  }
  EXPECT_EQ(ran.load(), 200);
}

}  // namespace
