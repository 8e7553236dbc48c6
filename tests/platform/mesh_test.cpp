#include "platform/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "tests/support/reference_normals.h"

namespace {

using s3d::Float3;
using s3d::MeshData;
using s3d::MeshVertex;

MeshVertex at(float x, float y, float z) {
  MeshVertex v;
  v.position = {x, y, z};
  return v;
}

void expectNormal(const Float3& n, double x, double y, double z) {
  EXPECT_NEAR(n.x, x, 1e-6);
  EXPECT_NEAR(n.y, y, 1e-6);
  EXPECT_NEAR(n.z, z, 1e-6);
}

// Vertex 0 is the corner of a right angle in the z = 0 plane and of a 45 degree angle in
// the x = 0 plane: the first triangle weighs twice as much.
TEST(MeshDataComputeNormals, WeightsEachTriangleByItsAngleAtTheVertex) {
  MeshData mesh;
  mesh.vertices = {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0), at(0, 1, 0), at(0, 1, 1)};
  mesh.indices = {0, 1, 2, 0, 3, 4};
  ASSERT_TRUE(mesh.computeNormals());
  const double s = std::sqrt(5.0);
  expectNormal(mesh.vertices[0].normal, 1 / s, 0, 2 / s);
  expectNormal(mesh.vertices[1].normal, 0, 0, 1);
  expectNormal(mesh.vertices[2].normal, 0, 0, 1);
  expectNormal(mesh.vertices[3].normal, 1, 0, 0);
  expectNormal(mesh.vertices[4].normal, 1, 0, 0);
}

TEST(MeshDataComputeNormals, SharedEdgeOfAFoldedQuad) {
  // two triangles folded by 90 degrees along the edge 0-1; the edge's vertices each have a
  // right angle in one triangle and 45 degrees in the other
  MeshData mesh;
  mesh.vertices = {at(0, 0, 0), at(1, 0, 0), at(1, 1, 0), at(1, 0, -1)};
  mesh.indices = {0, 1, 2, 0, 1, 3};
  ASSERT_TRUE(mesh.computeNormals());
  const Float3 n1 = mesh.vertices[1].normal;
  const double s = std::sqrt(2.0);
  expectNormal(n1, 0, 1 / s, 1 / s);  // 90 degrees in both at vertex 1
  expectNormal(mesh.vertices[0].normal, 0, 1 / s, 1 / s);  // 45 in both at vertex 0
  expectNormal(mesh.vertices[2].normal, 0, 0, 1);
  expectNormal(mesh.vertices[3].normal, 0, 1, 0);
}

TEST(MeshDataComputeNormals, UnusedVertexGetsZero) {
  MeshData mesh;
  mesh.vertices = {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0), at(5, 5, 5)};
  mesh.vertices[3].normal = {1, 2, 3};
  mesh.indices = {0, 1, 2};
  ASSERT_TRUE(mesh.computeNormals());
  expectNormal(mesh.vertices[0].normal, 0, 0, 1);
  EXPECT_EQ(mesh.vertices[3].normal, (Float3{0, 0, 0}));
}

TEST(MeshDataComputeNormals, RefusesBadInputAndChangesNothing) {
  MeshData mesh;
  mesh.vertices = {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0)};
  for (MeshVertex& v : mesh.vertices) v.normal = {7, 7, 7};
  const MeshData before = mesh;

  mesh.indices = {0, 1, 3};  // 3 is not below the vertex count
  EXPECT_FALSE(mesh.computeNormals());
  EXPECT_EQ(mesh.vertices, before.vertices);

  mesh.indices.clear();
  EXPECT_FALSE(mesh.computeNormals());
  EXPECT_EQ(mesh.vertices, before.vertices);

  EXPECT_FALSE(mesh.computeNormals(s3d::Array<s3d::uint32>{}));
  EXPECT_FALSE(mesh.computeNormals(s3d::Array<s3d::uint32>{0, 1, 0xFFFFFFFFu}));
  EXPECT_EQ(mesh.vertices, before.vertices);

  MeshData noVertices;
  noVertices.indices = {0, 1, 2};
  EXPECT_FALSE(noVertices.computeNormals());
}

TEST(MeshDataComputeNormals, DegenerateTrianglesDoNotSpoilTheirNeighbours) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  MeshData mesh;
  mesh.vertices = {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0), at(2, 0, 0), at(nan, 0, 0), at(inf, 1, 0)};
  mesh.indices = {0, 1, 2,   // a good triangle
                  0, 1, 3,   // collinear
                  0, 0, 2,   // a repeated corner
                  0, 4, 2,   // a NaN corner
                  0, 5, 2};  // an infinite corner
  ASSERT_TRUE(mesh.computeNormals());
  expectNormal(mesh.vertices[0].normal, 0, 0, 1);
  expectNormal(mesh.vertices[2].normal, 0, 0, 1);
  EXPECT_EQ(mesh.vertices[3].normal, (Float3{0, 0, 0}));
  EXPECT_EQ(mesh.vertices[4].normal, (Float3{0, 0, 0}));
  EXPECT_EQ(mesh.vertices[5].normal, (Float3{0, 0, 0}));
}

// The reversed copy of a double-sided triangle would cancel the front one; the conversion
// passes only the front triangles.
TEST(MeshDataComputeNormals, FromAGivenIndexList) {
  MeshData mesh;
  mesh.vertices = {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0)};
  mesh.indices = {0, 1, 2, 2, 1, 0};
  ASSERT_TRUE(mesh.computeNormals(s3d::Array<s3d::uint32>{0, 1, 2}));
  for (const MeshVertex& v : mesh.vertices) expectNormal(v.normal, 0, 0, 1);
  EXPECT_EQ(mesh.indices.size(), 6u);  // the mesh's own list is left as it is
  ASSERT_TRUE(mesh.computeNormals());
  for (const MeshVertex& v : mesh.vertices) EXPECT_EQ(v.normal, (Float3{0, 0, 0}));
}

// Bit for bit, -0 and +0 told apart.
bool sameBits(const s3d::Array<MeshVertex>& a, const s3d::Array<MeshVertex>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(MeshVertex)) == 0;
}

// Big enough that the vertices are summed in many ranges, with triangles spanning them, vertices
// shared by hundreds of triangles, and degenerate ones among them.
TEST(MeshDataComputeNormals, ABigMeshGetsTheBitsOfThePlainSum) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-50, 50);
  MeshData mesh;
  for (int i = 0; i < 60000; ++i) mesh.vertices.push_back(at(coordinate(random), coordinate(random), coordinate(random)));
  mesh.vertices[5] = at(std::numeric_limits<float>::quiet_NaN(), 0, 0);
  mesh.vertices[6] = mesh.vertices[7];
  std::uniform_int_distribution<s3d::uint32> anywhere(0, 59999), nearby(0, 40), hub(0, 20);
  for (s3d::uint32 t = 0; t < 150000; ++t) {
    const s3d::uint32 a = anywhere(random);
    switch (t % 5) {
      case 0:  // corners far apart
        mesh.indices.insert(mesh.indices.end(), {a, anywhere(random), anywhere(random)});
        break;
      case 1:  // a vertex many triangles share
        mesh.indices.insert(mesh.indices.end(), {hub(random), a, anywhere(random)});
        break;
      case 2:  // a repeated corner, or the NaN and the doubled vertex
        mesh.indices.insert(mesh.indices.end(), {a, a, anywhere(random)});
        mesh.indices.insert(mesh.indices.end(), {5, a, 6});
        mesh.indices.insert(mesh.indices.end(), {6, 7, a});
        break;
      default: {  // neighbours
        const s3d::uint32 b = std::min<s3d::uint32>(59999, a + 1 + nearby(random));
        mesh.indices.insert(mesh.indices.end(), {a, b, std::min<s3d::uint32>(59999, b + 1 + nearby(random))});
      }
    }
  }
  // Where a sum cancels, its last bits reach the float normal: a thin triangle's tiny weight t,
  // then w and -w of a triangle and its reverse, sum to (t + w) - w, which is not t. So these
  // hubs tell whether the sums are added in the plain order.
  std::uniform_real_distribution<float> side(0.5f, 2.0f), tilt(1e-12f, 1e-10f);
  for (size_t g = 0; g < 200; ++g) {
    const s3d::uint32 h = static_cast<s3d::uint32>(mesh.vertices.size());
    mesh.vertices.insert(mesh.vertices.end(), {at(0, 0, 0), at(side(random), 0, 0), at(side(random) - 1.25f, side(random), 0),
                                               at(1, tilt(random), tilt(random))});
    mesh.indices.insert(mesh.indices.begin() + static_cast<std::ptrdiff_t>(3 * 577 * g),
                        {h, h + 1, h + 3, h, h + 1, h + 2, h, h + 2, h + 1});
  }
  for (const bool ownList : {true, false}) {
    MeshData expected = mesh;
    const s3d::Array<s3d::uint32> front(mesh.indices.begin(), mesh.indices.begin() + 3 * 40000);
    ASSERT_TRUE(vantrel::test::referenceNormals(expected, ownList ? mesh.indices : front));
    MeshData actual = mesh;
    ASSERT_TRUE(ownList ? actual.computeNormals() : actual.computeNormals(front));
    EXPECT_TRUE(sameBits(actual.vertices, expected.vertices)) << (ownList ? "own list" : "given list");
  }
  mesh.indices.back() = static_cast<s3d::uint32>(mesh.vertices.size());
  const MeshData before = mesh;
  EXPECT_FALSE(mesh.computeNormals());
  EXPECT_TRUE(sameBits(mesh.vertices, before.vertices));
}

TEST(DynamicMesh, EmptyWithoutVerticesOrIndices) {
  MeshData data;
  EXPECT_TRUE(s3d::DynamicMesh(data).isEmpty());
  data.vertices = {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0)};
  EXPECT_TRUE(s3d::DynamicMesh(data).isEmpty());
  data.indices = {0, 1, 2};
  const s3d::DynamicMesh mesh(data);
  ASSERT_FALSE(mesh.isEmpty());
  EXPECT_EQ(mesh.data().vertices, data.vertices);
  EXPECT_EQ(mesh.data().indices, data.indices);
  const s3d::DynamicMesh copy = mesh;
  EXPECT_EQ(copy, mesh);
  EXPECT_NE(s3d::DynamicMesh(data), mesh);
  MeshData onlyIndices;
  onlyIndices.indices = {0, 1, 2};
  EXPECT_TRUE(s3d::DynamicMesh(onlyIndices).isEmpty());
}

}  // namespace
