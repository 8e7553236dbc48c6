// Work spread over the machine's cores (oneTBB's threads): reading and converting a big model
// are mostly independent lines and faces, and one core leaves the others idle. The library's
// threads take no signals; in a child made by fork every run goes in order on the caller.
#pragma once

#include <cstddef>
#include <functional>

namespace s3d {

// Runs work(task) once for every task in [0, tasks) on the library's threads and the caller's,
// and returns when all have run. Tasks must not depend on one another's order; a task may
// start a run of its own. When tasks throw, the exception of the lowest task is rethrown once
// all have finished. One task runs on the caller alone, starting no thread.
void RunParallel(std::size_t tasks, const std::function<void(std::size_t)>& work);

// How many threads a run uses at most, the caller's included (1 where no thread could be
// started).
std::size_t ParallelWidth();

// Splits [0, count) into at most ParallelWidth() * 4 ranges of equal size (the last one may be
// shorter), and no more than count / minimum of them, and runs work(begin, end) on each.
void RunParallelRanges(std::size_t count, std::size_t minimum,
                       const std::function<void(std::size_t, std::size_t)>& work);

}  // namespace s3d
