#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace s3d {

void AdviseLargePages(void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
  // large pages are 2 MiB; a smaller block gains nothing
  constexpr size_t kLargePage = size_t{2} << 20;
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

}  // namespace s3d
