/*
 * Tests for buildPartMesh, which turns one MQO object and the document's materials into a
 * ModelPart: a vertex array, triangle indices and one index group per material. Small hand-made
 * faces pin down the vertex and index counts, the order of front and reversed triangles, flat and
 * smooth normals, the z mirror and scale, UV handling, grouping, and what bad material or vertex
 * numbers do. A large seeded random object is then compared with reference::buildPartMesh, which
 * places faces strictly one after another, byte for byte in its vertices.
 */
#include "convert/part_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "tests/convert/reference_part_mesh.h"

namespace vantrel {
namespace {

using s3d::Float2;
using s3d::Float3;

// Builds a face from its corner vertex numbers, its material number and UVs for its leading
// corners; a corner past the end of uvs has no UV.
MqoFaceValues face(Array<int32> corners, int32 material, Array<Vec2> uvs = {}) {
  MqoFaceValues f;
  f.vertexIndices = std::move(corners);
  f.material = material;
  f.uvs = std::move(uvs);
  return f;
}

// A unit square in the z = 0 plane with one UV per corner.
MqoObject quadObject(int32 shading) {
  MqoObject object;
  object.shading = shading;
  object.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  object.faces = {face({0, 1, 2, 3}, 0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}})};
  return object;
}

// One material per entry of dbls, with only dbls set; a non-zero dbls lets the material's faces
// get reversed triangles when build is asked for double-sided faces.
Array<MqoMaterial> materials(Array<int32> dbls) {
  Array<MqoMaterial> result;
  for (int32 d : dbls) {
    MqoMaterial m;
    m.dbls = d;
    result.push_back(m);
  }
  return result;
}

// The argument order differs from buildPartMesh, which takes the mode before doubleSided and
// scale; the defaults are single-sided, unscaled and cut mode 0.
ModelPart build(const MqoObject& object, const Array<MqoMaterial>& mats, bool doubleSided = false,
                double scale = 1.0, int32 mode = 0) {
  ModelPart part;
  buildPartMesh(part, object, mats, mode, doubleSided, scale);
  return part;
}

// option is passed as doubleSided (the addFaceForDouble setting); vertices and indices are the
// counts the case expects.
struct QuadCase {
  int32 shading;
  int32 dbls;
  bool option;
  size_t vertices;
  size_t indices;
};

// the case's inputs, not its bytes, in the test's description
void PrintTo(const QuadCase& c, std::ostream* os) {
  *os << "shading " << c.shading << ", dbls " << c.dbls << ", addFaceForDouble " << (c.option ? "on" : "off");
}

class QuadMesh : public testing::TestWithParam<QuadCase> {};

// With one material every index lands in the single group, which must start at 0 and cover them
// all.
TEST_P(QuadMesh, HasTheCounts) {
  const QuadCase& c = GetParam();
  const ModelPart part = build(quadObject(c.shading), materials({c.dbls}), c.option);
  EXPECT_EQ(part.meshData.vertices.size(), c.vertices);
  EXPECT_EQ(part.meshData.indices.size(), c.indices);
  ASSERT_EQ(part.indexGroups.size(), 1u);
  EXPECT_EQ(part.indexGroups[0], (IndexGroup{0, part.meshData.indices.size()}));
}

// Flat shading (0) gives each of the quad's two triangles three vertices of its own, so 6; smooth
// shading shares the 4 object vertices. Reversed triangles, which double the 6 indices to 12,
// appear only when dbls and the option are both set; a non-zero shading such as 7 counts as
// smooth.
INSTANTIATE_TEST_SUITE_P(Quads, QuadMesh,
                         testing::Values(QuadCase{0, 0, false, 6, 6}, QuadCase{1, 0, false, 4, 6},
                                         QuadCase{0, 1, true, 6, 12}, QuadCase{1, 1, true, 4, 12},
                                         QuadCase{0, 1, false, 6, 6}, QuadCase{1, 1, false, 4, 6},
                                         QuadCase{0, 0, true, 6, 6}, QuadCase{1, 0, true, 4, 6},
                                         QuadCase{7, 1, true, 4, 12}));

// Each reversed triangle follows its front triangle directly, corners in opposite order; flat
// numbers new vertices per triangle (3, 4, 5 for the second), while smooth reuses the object's
// vertices in a fan from corner 0.
TEST(PartMesh, ReversedTriangleFollowsItsTriangle) {
  const ModelPart flat = build(quadObject(0), materials({1}), true);
  EXPECT_EQ(flat.meshData.indices, (Array<uint32>{0, 1, 2, 2, 1, 0, 3, 4, 5, 5, 4, 3}));
  const ModelPart smooth = build(quadObject(1), materials({1}), true);
  EXPECT_EQ(smooth.meshData.indices, (Array<uint32>{0, 1, 2, 2, 1, 0, 0, 2, 3, 3, 2, 0}));
}

// The quad lies in z = 0, so with or without reversed triangles every flat vertex must carry the
// plane's normal.
TEST(PartMesh, FlatNormalsLeaveOutReversedTriangles) {
  for (bool doubled : {false, true}) {
    const ModelPart part = build(quadObject(0), materials({1}), doubled);
    for (const s3d::MeshVertex& v : part.meshData.vertices) {
      // counted with its reversed copy, the normal would cancel out
      EXPECT_EQ(v.normal, (Float3{0, 0, 1})) << "doubled " << doubled;
    }
  }
}

// Vertex 2 at (2, 4, 6) scaled by 0.5 is (1, 2, 3), mirrored in z to (1, 2, -3). The second
// triangle (0, 2, 3) fills vertices 3 to 5, so vertex 5 is corner 3, which has no UV and gets
// (-0.5, -0.5).
TEST(PartMesh, FlatVerticesAreMirroredScaledAndTakeTheirCornerUv) {
  MqoObject object = quadObject(0);
  object.vertices[2] = {2, 4, 6};
  object.faces = {face({0, 1, 2, 3}, 0, {{0, 0}, {1, 0}, {1, 1}})};  // corner 3 has no UV
  const ModelPart part = build(object, materials({0}), false, 0.5);
  ASSERT_EQ(part.meshData.vertices.size(), 6u);
  EXPECT_EQ(part.meshData.vertices[2].position, (Float3{1, 2, -3}));
  EXPECT_TRUE(std::signbit(part.meshData.vertices[0].position.z));  // 0 mirrors to -0
  EXPECT_EQ(part.meshData.vertices[2].texcoord, (Float2{1, 1}));
  EXPECT_EQ(part.meshData.vertices[5].texcoord, (Float2{-0.5f, -0.5f}));
}

// Vertices 1 and 2 lie in both quads. The first face gives them u = 0.5; the second brings u =
// 0.25, so each gets a copy, appended as 6 and 7, while 4 and 5 just take their first UV. Copies
// keep position and normal, and the second face's fan (1, 4, 5), (1, 5, 2) is indexed as (6, 4,
// 5), (6, 5, 7).
TEST(PartMesh, SmoothSplitsVerticesWhereUvsDiffer) {
  MqoObject object;
  object.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 1}, {2, 1, 1}};
  object.faces = {face({0, 1, 2, 3}, 0, {{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}}),
                  face({1, 4, 5, 2}, 0, {{0.25, 0}, {1, 0}, {1, 1}, {0.25, 1}})};
  const ModelPart part = build(object, materials({0}));
  const auto& v = part.meshData.vertices;
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[1].texcoord, (Float2{0.5f, 0}));
  EXPECT_EQ(v[4].texcoord, (Float2{1, 0}));
  EXPECT_EQ(v[6].texcoord, (Float2{0.25f, 0}));
  EXPECT_EQ(v[7].texcoord, (Float2{0.25f, 1}));
  EXPECT_EQ(v[6].position, v[1].position);
  EXPECT_EQ(v[6].normal, v[1].normal);
  EXPECT_EQ(v[7].normal, v[2].normal);
  EXPECT_NE(v[1].normal, (Float3{0, 0, 0}));
  EXPECT_EQ(part.meshData.indices, (Array<uint32>{0, 1, 2, 0, 2, 3, 6, 4, 5, 6, 5, 7}));
}

// Vertex 0 first gets (-2, 0.5) from face 0; a negative u counts as no UV yet, so face 1's (0.75,
// 0.25) overwrites it instead of adding a copy. Vertex 2 never gets a UV and vertex 3 is in no
// face, so both keep the missing UV, and vertex 3 a zero normal.
TEST(PartMesh, SmoothUvsWithoutOrWithNegativeU) {
  MqoObject object;
  object.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}};
  object.faces = {face({0, 1, 2}, 0, {{-2, 0.5}, {0.5, 0.5}}),   // corner 2 has no UV
                  face({0, 2, 1}, 0, {{0.75, 0.25}})};
  const ModelPart part = build(object, materials({0}));
  const auto& v = part.meshData.vertices;
  ASSERT_EQ(v.size(), 4u);  // the negative u is replaced, not split
  EXPECT_EQ(v[0].texcoord, (Float2{0.75f, 0.25f}));
  EXPECT_EQ(v[2].texcoord, (Float2{-0.5f, -0.5f}));
  EXPECT_EQ(v[3].texcoord, (Float2{-0.5f, -0.5f}));  // used by no face
  EXPECT_EQ(v[3].normal, (Float3{0, 0, 0}));
}

// With a single material, -1 and 1 both name nothing. The second face then adds no indices, yet in
// smooth shading its triangle is still summed into normals: vertex 3, only in that face, gets a
// non-zero normal, and vertex 0, in both faces, differs from vertex 2. Flat shading places no
// vertices for it.
TEST(PartMesh, InvalidMaterialAddsNoTrianglesButShapesSmoothNormals) {
  for (int32 material : {-1, 1}) {
    MqoObject object;
    object.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    object.faces = {face({0, 1, 2}, 0), face({0, 3, 1}, material)};
    const ModelPart smooth = build(object, materials({0}));
    EXPECT_EQ(smooth.meshData.indices, (Array<uint32>{0, 1, 2}));
    EXPECT_NE(smooth.meshData.vertices[3].normal, (Float3{0, 0, 0}));
    EXPECT_NE(smooth.meshData.vertices[0].normal, smooth.meshData.vertices[2].normal);

    object.shading = 0;
    const ModelPart flat = build(object, materials({0}));
    EXPECT_EQ(flat.meshData.vertices.size(), 3u);
    EXPECT_EQ(flat.meshData.indices.size(), 3u);
  }
}

// Each broken face has one corner at -1, at 4 (equal to the vertex count) or at the largest int32;
// in every shading and cut mode the result must equal that of the object without them.
TEST(PartMesh, VertexNumberOutOfRangeContributesNothing) {
  MqoObject clean;
  clean.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  clean.faces = {face({0, 1, 2}, 0, {{0.1, 0.1}, {0.2, 0.1}, {0.1, 0.2}})};
  MqoObject broken = clean;
  for (int32 bad : {-1, 4, 0x7fffffff}) {
    broken.faces.push_back(face({3, 1, bad, 0}, 0, {{0.9, 0.9}, {0.8, 0.8}, {0.7, 0.7}, {0.6, 0.6}}));
  }
  for (int32 shading : {0, 1}) {
    for (int32 mode : {0, 1, 2}) {
      clean.shading = broken.shading = shading;
      const ModelPart expected = build(clean, materials({0}), false, 1.0, mode);
      const ModelPart part = build(broken, materials({0}), false, 1.0, mode);
      EXPECT_EQ(part.meshData.vertices, expected.meshData.vertices) << shading << " " << mode;
      EXPECT_EQ(part.meshData.indices, expected.meshData.indices) << shading << " " << mode;
    }
  }
}

// The triangle with material 2 comes first among the faces, but indices are laid out by material:
// group 0 holds the quad's 6 at base 0, group 1 is empty at base 6, and group 2 holds the
// triangle's 3, also at base 6.
TEST(PartMesh, GroupsGetBasesInMaterialOrder) {
  MqoObject object;
  object.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  object.faces = {face({0, 1, 2}, 2), face({0, 1, 2, 3}, 0)};
  const ModelPart part = build(object, materials({0, 0, 0}));
  ASSERT_EQ(part.indexGroups.size(), 3u);
  EXPECT_EQ(part.indexGroups[0].count(), 6u);
  EXPECT_EQ(part.indexGroups[1].count(), 0u);
  EXPECT_EQ(part.indexGroups[2].count(), 3u);
  EXPECT_EQ(part.indexGroups[0].base, 0);
  EXPECT_EQ(part.indexGroups[1].base, 6);
  EXPECT_EQ(part.indexGroups[2].base, 6);
  EXPECT_EQ(part.meshData.indices, (Array<uint32>{0, 1, 2, 0, 2, 3, 0, 1, 2}));
}

// Without materials no face adds indices; smooth shading still makes one vertex per object vertex,
// flat shading makes none.
TEST(PartMesh, WithoutMaterialsNoGroupsAndNoIndices) {
  const ModelPart smooth = build(quadObject(1), {});
  EXPECT_TRUE(smooth.indexGroups.empty());
  EXPECT_TRUE(smooth.meshData.indices.empty());
  EXPECT_EQ(smooth.meshData.vertices.size(), 4u);
  const ModelPart flat = build(quadObject(0), {});
  EXPECT_TRUE(flat.meshData.vertices.empty());
}

// Lifting vertex 2 folds the quad. Scored by the cosine between neighbouring triangle normals, the
// fan from corner 0 gets 0.5 and the fan from corner 1 about 0.577, so mode 1 starts at corner 1
// while mode 0 fans from corner 0.
TEST(PartMesh, CutsInTheGivenModeAndLeavesTheObjectAlone) {
  MqoObject object = quadObject(1);
  object.vertices[2] = {1, 1, 1};  // the folded quad: the best fan starts at corner 1
  const ModelPart simple = build(object, materials({0}), false, 1.0, 0);
  const ModelPart best = build(object, materials({0}), false, 1.0, 1);
  EXPECT_EQ(simple.meshData.indices, (Array<uint32>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(best.meshData.indices, (Array<uint32>{1, 2, 3, 1, 3, 0}));
}

// A big object of every kind of face: 0 to 12 corners, corners near one another or far apart,
// repeated corners, corners outside the vertices, materials valid or not, UVs for all corners,
// some or none, matching the vertex's own, differing or with a negative u.
MqoObject bigObject(int32 shading) {
  // The fixed seed makes the object the same on every run; below(n) draws uniformly from 0 to n -
  // 1.
  std::mt19937 random(11);
  const auto below = [&](int32 n) { return std::uniform_int_distribution<int32>(0, n - 1)(random); };
  MqoObject object;
  object.shading = shading;
  constexpr int32 kVertices = 20000;
  for (int32 v = 0; v < kVertices; ++v) {
    // on a coarse grid, so that some corners coincide and some lie on one line
    object.vertices.push_back({below(40) * 0.5 - 10, below(40) * 0.25, below(8) * 1.0 - (v % 7 == 0 ? 3.5 : 0)});
  }
  // A UV fixed per vertex, so corners of one vertex that take it agree and smooth shading need not
  // split that vertex.
  const auto ownUv = [](int32 v) { return Vec2{(v % 97) / 97.0, (v % 89) / 89.0}; };
  // more faces than an object converted on the calling thread has
  for (int32 f = 0; f < 70000; ++f) {
    const int32 kind = below(20);
    // Kind 0, one face in 20, gets 0 to 2 corners; kinds 1 to 7 get 3 or 4 corners; the rest 3 to
    // 12.
    const int32 n = kind == 0 ? below(3) : (kind < 8 ? 3 + below(2) : 3 + below(10));
    const int32 base = below(kVertices - 40);
    MqoFaceValues face;
    // Corners come from a 40-vertex window starting at base, or, for kinds divisible by 3, from
    // anywhere, giving near and far-apart corners.
    for (int32 k = 0; k < n; ++k) face.vertexIndices.push_back(kind % 3 == 0 ? below(kVertices) : base + below(40));
    // Kind 4 repeats corner 0 at a random position; kind 5 puts in a vertex number one past the
    // end or -1.
    if (kind == 4 && n > 0) face.vertexIndices[static_cast<size_t>(below(n))] = face.vertexIndices[0];
    if (kind == 5 && n > 0) face.vertexIndices[static_cast<size_t>(below(n))] = below(2) ? kVertices : -1;
    face.material = below(6) - 1;  // -1 and 4 name no material
    // Seven faces in ten give every corner a UV; the rest give UVs to a random number of leading
    // corners, possibly none.
    const int32 uvs = below(10) < 7 ? n : below(n + 1);
    for (int32 k = 0; k < uvs; ++k) {
      const int32 v = face.vertexIndices[static_cast<size_t>(k)];
      const int32 pick = below(10);
      // Seven corners in ten take the vertex's own UV, two a differing one and one a negative u.
      face.uvs.push_back(pick < 7 ? ownUv(v) : (pick < 9 ? Vec2{below(4) * 0.25, 0.5} : Vec2{-0.25, 0.75}));
    }
    object.faces.push_back(face);
  }
  return object;
}

// memcmp compares bits, so -0 against 0 or differing NaN bits count as differences that operator==
// could pass over.
bool sameBits(const Array<s3d::MeshVertex>& a, const Array<s3d::MeshVertex>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(s3d::MeshVertex)) == 0;
}

// The faces are cut, placed and summed in ranges on many threads; the mesh must be the one that
// placing them one after another gives.
TEST(PartMesh, ABigObjectGivesTheMeshOfThePlainOrder) {
  // Materials 1 and 3 are double-sided, so doubleSided = true adds reversed triangles for half the
  // materials.
  const Array<MqoMaterial> mats = materials({0, 1, 0, 1});
  for (const int32 shading : {0, 1}) {
    const MqoObject object = bigObject(shading);
    for (const int32 mode : {0, 1, 2}) {
      for (const bool doubleSided : {false, true}) {
        SCOPED_TRACE(testing::Message() << "shading " << shading << ", mode " << mode << ", double-sided " << doubleSided);
        ModelPart expected;
        // The reference places faces strictly in order; the part under test must match it bit for
        // bit, normals included.
        reference::buildPartMesh(expected, object, mats, mode, doubleSided, 0.1);
        const ModelPart actual = build(object, mats, doubleSided, 0.1, mode);
        EXPECT_TRUE(sameBits(actual.meshData.vertices, expected.meshData.vertices));
        EXPECT_EQ(actual.meshData.indices, expected.meshData.indices);
        ASSERT_EQ(actual.indexGroups.size(), expected.indexGroups.size());
        for (size_t g = 0; g < actual.indexGroups.size(); ++g) {
          EXPECT_EQ(actual.indexGroups[g].base, expected.indexGroups[g].base) << "group " << g;
          EXPECT_EQ(actual.indexGroups[g].count(), expected.indexGroups[g].count()) << "group " << g;
        }
        // Guards that the random object really produces over 100000 indices.
        EXPECT_GT(expected.meshData.indices.size(), 100000u);
      }
    }
  }
}

}  // namespace
}  // namespace vantrel
