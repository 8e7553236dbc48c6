#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/parallel.h"

namespace s3d {
namespace {

constexpr size_t kLargePage = size_t{2} << 20;

}  // namespace

void AdviseLargePages(void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
  // a block smaller than a large page gains nothing
  if (data == nullptr || bytes < kLargePage) return;
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<uintptr_t>(data);
  const uintptr_t begin = (first + page - 1) / page * page;
  const uintptr_t end = (first + bytes) / page * page;
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a refusal costs only speed
#else
  (void)data;
  (void)bytes;
#endif
}

namespace {

// below this the page faults cost less than handing the work out
constexpr size_t kPopulateMinimum = size_t{1} << 20;

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it with EINVAL
#endif

std::atomic<bool> populateRefused{false};

}  // namespace

void PopulatePages(void* data, size_t bytes) {
  if (data == nullptr || bytes < kPopulateMinimum || populateRefused.load(std::memory_order_relaxed)) return;
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<uintptr_t>(data);
  const uintptr_t begin = (first + page - 1) / page * page;
  const uintptr_t end = (first + bytes) / page * page;
  if (end <= begin) return;
  // pieces on large-page bounds, so that no two threads fault the same large page
  constexpr uintptr_t kPiece = kLargePage;
  const uintptr_t base = begin / kLargePage * kLargePage;
  const size_t pieces = static_cast<size_t>((end - base + kPiece - 1) / kPiece);
  RunParallel(pieces, [&](size_t i) {
    const uintptr_t from = std::max(begin, base + i * kPiece);
    const uintptr_t to = std::min(end, base + (i + 1) * kPiece);
    if (from >= to || populateRefused.load(std::memory_order_relaxed)) return;
    if (::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0 && errno == EINVAL) {
      populateRefused.store(true, std::memory_order_relaxed);  // the pages still come on first touch
    }
  });
}

}  // namespace s3d
