// Faces are read without a heap allocation each: a block of blank lines (each one a face) or
// of triangles and quads costs memory for the object's flat lists alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "mqo/line_parsers.h"
#include "mqo/reader.h"
#include "tests/mqo/mqo_test_support.h"

namespace {
std::atomic<std::size_t> allocations{0};
}  // namespace

// Every allocation of this test program is counted. (GCC takes the frees below for
// mismatches, not seeing that these functions are the allocator.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace vantrel {
namespace {

TEST(FaceAllocations, AFaceLineAllocatesNothingOnceTheFlatListsHaveRoom) {
  const char16_t* const lines[] = {
      u"",
      u"3 V(0 1 2) M(0) UV(0 0 1 0 1 1)",
      u"4 V(0 1 2 3) M(2) UID(7) UV(0 0 1 0 1 1 0 1)",
      u"4 V(0 1 2 3) M(2) UV(0 0 1 0 1 1 0 1) CRS(1 2 3 4)",
      u"5 V(0 1 2 3 4)",
      u"40 V(0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9)",
  };
  MqoFaces faces;
  for (int round = 0; round < 2; ++round) {
    for (const char16_t* line : lines) appendFaceTrimmed(faces, line);
  }
  faces.resize(0);
  for (const char16_t* line : lines) {
    const std::size_t before = allocations;
    appendFaceTrimmed(faces, line);
    EXPECT_EQ(allocations, before) << test::utf8(line);
  }
  ASSERT_EQ(faces.size(), std::size(lines));
  EXPECT_EQ(faces[2].uid, 7);
  EXPECT_EQ(faces[3].crs.size(), 4u);
  EXPECT_EQ(faces[5].vertexIndices.size(), 40u);
}

TEST(FaceAllocations, ABigFaceBlockAllocatesForTheListAlone) {
  constexpr int kEach = 20000;
  std::string bytes = "Metasequoia Document\nFormat Text Ver 1.1\nObject \"o\" {\n\tface 1 {\n";
  for (int i = 0; i < kEach; ++i) bytes += "\n\t\t4 V(0 1 2 3) M(0) UV(0 0 1 0 1 1 0 1)\n";
  bytes += "\t}\n}\nEof\n";
  const s3d::TextReader reader = test::readerOver(bytes);
  MqoDocument document;
  const std::size_t before = allocations;
  ASSERT_TRUE(readMqoDocument(document, reader));
  const std::size_t made = allocations - before;
  ASSERT_EQ(document.objects.size(), 1u);
  ASSERT_EQ(document.objects[0].faces.size(), 2u * kEach);
  EXPECT_TRUE(document.objects[0].faces[0].vertexIndices.empty());
  EXPECT_EQ(document.objects[0].faces[1].vertexIndices, (Array<int32>{0, 1, 2, 3}));
  EXPECT_LT(made, 100u);
}

}  // namespace
}  // namespace vantrel
