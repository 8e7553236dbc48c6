#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/parallel.h"

namespace s3d {
namespace {

constexpr size_t kLargePage = size_t{2} << 20;

uintptr_t pageSize() { return static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE)); }

// The whole pages within [data, data + bytes): [begin, end), empty when there are none.
struct WholePages {
  uintptr_t begin = 0;
  uintptr_t end = 0;
};

WholePages wholePages(const void* data, size_t bytes, uintptr_t page) {
  const auto first = reinterpret_cast<uintptr_t>(data);
  const uintptr_t begin = (first + page - 1) / page * page;
  const uintptr_t end = (first + bytes) / page * page;
  return end > begin ? WholePages{begin, end} : WholePages{};
}

}  // namespace

void AdviseLargePages(void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
  // a block smaller than a large page gains nothing
  if (data == nullptr || bytes < kLargePage) return;
  const WholePages pages = wholePages(data, bytes, pageSize());
  if (pages.end > pages.begin) {
    ::madvise(reinterpret_cast<void*>(pages.begin), pages.end - pages.begin, MADV_HUGEPAGE);  // a refusal costs only speed
  }
#else
  (void)data;
  (void)bytes;
#endif
}

size_t LargeCapacity(size_t n, size_t elementSize) {
  // glibc's header and rounding of a block it maps on its own: a request of k large pages less
  // this many bytes (down to less a page) is mapped as exactly k large pages
  constexpr size_t kAllocatorOverhead = 24;
  if (elementSize == 0 || n > (SIZE_MAX - 2 * kLargePage) / elementSize) return n;
  const size_t bytes = n * elementSize;
  if (bytes < kLargePage) return n;
  const size_t mapped = (bytes + kAllocatorOverhead + kLargePage - 1) / kLargePage * kLargePage;
  return std::max(n, (mapped - kAllocatorOverhead) / elementSize);
}

namespace {

// below this the call costs more than the few faults it saves
constexpr size_t kPopulateSmallest = size_t{64} << 10;
// what one thread populates of a block under small pages
constexpr uintptr_t kSmallPiece = uintptr_t{256} << 10;

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it with EINVAL
#endif

std::atomic<bool> populateRefused{false};

// The kernel backs the pages in one loop, far cheaper than a fault per page; under a hypervisor
// that shadows the page tables, the first write from the program still traps once per page, so
// every page is written here too, keeping its bytes.
void populate(uintptr_t from, uintptr_t to, uintptr_t page) {
  if (!populateRefused.load(std::memory_order_relaxed) &&
      ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0 && errno == EINVAL) {
    populateRefused.store(true, std::memory_order_relaxed);  // the pages still come on first touch
  }
  for (uintptr_t p = from; p < to; p += page) {
    std::atomic_ref<unsigned char>(*reinterpret_cast<unsigned char*>(p)).fetch_or(0, std::memory_order_relaxed);
  }
}

}  // namespace

void PopulatePages(void* data, size_t bytes) {
  const PageBlock block{data, bytes};
  PopulatePages(std::span<const PageBlock>(&block, 1));
}

void PopulatePages(std::span<const PageBlock> blocks) {
  const uintptr_t page = pageSize();
  struct Piece {
    uintptr_t from, to;
  };
  std::vector<Piece> pieces;
  for (const PageBlock& block : blocks) {
    if (block.data == nullptr || block.bytes < kPopulateSmallest) continue;
    const auto [begin, end] = wholePages(block.data, block.bytes, page);
    if (end <= begin) continue;
    // a block that can hold large pages is split on their bounds, so that no two threads fault
    // the same large page; a smaller one lies under small pages and is split finer
    const uintptr_t piece = end - begin >= 2 * kLargePage ? kLargePage : kSmallPiece;
    for (uintptr_t from = begin; from < end;) {
      const uintptr_t to = std::min(end, (from / piece + 1) * piece);
      pieces.push_back({from, to});
      from = to;
    }
  }
  RunParallel(pieces.size(), [&](size_t i) { populate(pieces[i].from, pieces[i].to, page); });
}

}  // namespace s3d
