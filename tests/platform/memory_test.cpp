// Large-page hints change nothing a program can see but speed.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include "platform/types.h"


namespace {

// A null, zero-length hint comes first. The cases then use unaligned offsets, sizes that are not
// page multiples, and the whole 5 MiB + 3 block; after each, a write lands and the last byte keeps
// its 1.
TEST(AdviseLargePages, AnyBlockStaysUsable) {
  s3d::AdviseLargePages(nullptr, 0);
  s3d::Array<unsigned char> block((size_t{5} << 20) + 3, 1);
  const struct {
    size_t offset, bytes;
  } cases[] = {{0, 1}, {1, block.size() - 1}, {3, (size_t{2} << 20) + 1}, {0, block.size()}};
  for (const auto& c : cases) {
    s3d::AdviseLargePages(block.data() + c.offset, c.bytes);
    block[c.offset] = 2;
    EXPECT_EQ(block[c.offset], 2);
    EXPECT_EQ(block.back(), 1);
  }
}

}  // namespace
