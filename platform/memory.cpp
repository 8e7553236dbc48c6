#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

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

}  // namespace s3d
