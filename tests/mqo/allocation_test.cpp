// Faces of few corners are read without a heap allocation each: a block of blank lines
// (each one a face) or of triangles and quads costs memory for the face list alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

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

TEST(FaceAllocations, LinesOfUpToFourCornersAllocateNothing) {
  struct Case {
    const char16_t* line;
    bool allocates;
  };
  const Case cases[] = {
      {u"", false},
      {u"3 V(0 1 2) M(0) UV(0 0 1 0 1 1)", false},
      {u"4 V(0 1 2 3) M(2) UID(7) UV(0 0 1 0 1 1 0 1)", false},
      {u"4 V(0 1 2 3) M(2) UV(0 0 1 0 1 1 0 1) CRS(1 2 3 4)", true},
      {u"5 V(0 1 2 3 4)", true},
  };
  for (const Case& c : cases) {
    const String line = c.line;
    const std::size_t before = allocations;
    const MqoFace face = parseFaceLine(line);
    EXPECT_EQ(allocations > before, c.allocates) << test::utf8(line);
  }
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
