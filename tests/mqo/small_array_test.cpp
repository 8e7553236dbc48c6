// The inline and lazy lists of a face record read and write like the arrays they replace.
#include <gtest/gtest.h>

#include <utility>

#include "mqo/reader.h"

namespace vantrel {
namespace {

template <class List>
bool storedInside(const List& list) {
  const auto* self = reinterpret_cast<const unsigned char*>(&list);
  const auto* at = reinterpret_cast<const unsigned char*>(list.data());
  return at >= self && at < self + sizeof list;
}

Array<int32> upTo(int32 n) {
  Array<int32> out;
  for (int32 i = 0; i < n; ++i) out.push_back(i * 10 - 3);
  return out;
}

TEST(SmallArray, KeepsUpToFourInsideAndMoreOnTheHeap) {
  for (int32 n = 0; n <= 9; ++n) {
    SmallArray<int32, 4> list;
    for (int32 v : upTo(n)) list.push_back(v);
    EXPECT_EQ(list, upTo(n)) << n;
    EXPECT_EQ(list.size(), static_cast<size_t>(n));
    EXPECT_EQ(storedInside(list), n <= 4) << n;

    const SmallArray<int32, 4> copy = list;
    EXPECT_EQ(copy, upTo(n)) << n;
    SmallArray<int32, 4> moved = std::move(list);
    EXPECT_EQ(moved, upTo(n)) << n;
    EXPECT_TRUE(list.empty());  // NOLINT: a moved-from list is empty
    moved = copy;
    moved = moved;
    EXPECT_EQ(moved, copy) << n;
  }
}

TEST(SmallArray, AssignsResizesAndAppendsItsOwnElements) {
  SmallArray<Vec2, 4> uvs = {{1, 2}, {3, 4}};
  uvs.resize(6);
  EXPECT_EQ(uvs, (Array<Vec2>{{1, 2}, {3, 4}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}));
  uvs.resize(1);
  for (int i = 0; i < 5; ++i) uvs.push_back(uvs[0]);  // the element may move while it is copied
  EXPECT_EQ(uvs, Array<Vec2>(6, Vec2{1, 2}));
  uvs = Array<Vec2>{{5, 6}};
  EXPECT_EQ(uvs, (Array<Vec2>{{5, 6}}));
  const Array<Vec2> plain = uvs;
  EXPECT_EQ(plain, (Array<Vec2>{{5, 6}}));
  uvs.clear();
  EXPECT_TRUE(uvs.empty());
}

TEST(LazyArray, EmptyHoldsNothingAndCopiesAreDeep) {
  LazyArray<Array<int32>> triangles;
  EXPECT_EQ(triangles.data(), nullptr);
  triangles = {{0, 1, 2}, {0, 2, 3}};
  LazyArray<Array<int32>> copy = triangles;
  triangles[0][0] = 9;
  EXPECT_EQ(copy, (Array<Array<int32>>{{0, 1, 2}, {0, 2, 3}}));
  EXPECT_NE(copy, triangles);
  copy.clear();
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(copy.data(), nullptr);
}

TEST(MqoFace, AQuadWithItsTextureCoordinatesLivesInsideTheRecord) {
  const MqoFace face = parseFaceLine(u"4 V(0 1 2 3) M(1) UV(0 0 1 0 1 1 0 1)");
  EXPECT_TRUE(storedInside(face.vertexIndices));
  EXPECT_TRUE(storedInside(face.uvs));
  EXPECT_EQ(face.crs.data(), nullptr);
  EXPECT_EQ(face.triangles.data(), nullptr);
  // a million of them make most of a big model: keep the record at this size
  EXPECT_LE(sizeof(MqoFace), 112u);
}

}  // namespace
}  // namespace vantrel
