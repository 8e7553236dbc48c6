// Work spread over the machine's cores: reading and converting a big model are mostly
// independent lines and faces, and one core leaves the others idle.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace s3d {

// Runs work(task) once for every task in [0, tasks) on the pool's threads and the caller's,
// and returns when all have run. Tasks must not depend on one another's order. When tasks
// throw, the exception of the lowest task is rethrown once all have finished. Called from
// inside a task, or while another thread's run is going on, the tasks run in order on the
// calling thread instead.
void RunParallel(std::size_t tasks, const std::function<void(std::size_t)>& work);

// How many threads a run uses at most, the caller's included (1 where no thread could be
// started).
std::size_t ParallelWidth();

// Splits [0, count) into at most ParallelWidth() * 4 ranges of equal size (the last one may be
// shorter), and no more than count / minimum of them, and runs work(begin, end) on each.
void RunParallelRanges(std::size_t count, std::size_t minimum,
                       const std::function<void(std::size_t, std::size_t)>& work);

// Tasks started on the pool's threads while the caller goes on with other work; wait()
// returns when they have all run, rethrowing as RunParallel does. Where the pool cannot
// take them (no thread, a task of another run, another thread's run going on) start() runs
// them at once on the caller. One run at a time: start() waits for the one before.
class BackgroundRun {
 public:
  BackgroundRun();
  ~BackgroundRun();  // waits; a failure nobody waited for is dropped
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  void start(std::size_t tasks, std::function<void(std::size_t)> work);
  void wait();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace s3d
