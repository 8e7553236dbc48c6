/*
 * Tests cutCorners, which splits a face given as corner-to-vertex indices into triangles of corner
 * positions, and fanScore, which rates the fan from one corner. A table fixes the triangles of
 * small faces per cut mode. Other tests check exact scores, faces with an index outside the vertex
 * list, and that random and degenerate faces still yield n - 2 triangles in cyclic order. The last
 * tests cover kMaxShapedCutCorners, above which every mode gives the fan from corner 0. polygon,
 * cutFirstFace and cut build a one-face object and cut it, and fan writes a fan out on its own as
 * the oracle.
 */
#include "convert/cut_polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace vantrel {
namespace {

using Triangles = Array<CornerTriangle>;

// One face over the corners in order; corner `bad` names vertex `badVertex` instead, when given.
MqoObject polygon(const Array<Vec3>& corners, size_t bad = SIZE_MAX, int32 badVertex = 0) {
  MqoObject object;
  object.vertices = corners;
  MqoFaceValues face;
  // Corner i names vertex i, except the bad corner.
  for (size_t i = 0; i < corners.size(); ++i) face.vertexIndices.push_back(i == bad ? badVertex : static_cast<int32>(i));
  object.faces.push_back(face);
  return object;
}

// The object's first face cut as the part mesh cuts it.
Triangles cutFirstFace(const MqoObject& object, int32 mode) {
  CutBuffers buffers;
  Triangles out;
  cutCorners(object.vertices, object.faces[0].vertexIndices, mode, buffers, out);
  return out;
}

Triangles cut(const Array<Vec3>& corners, int32 mode) { return cutFirstFace(polygon(corners), mode); }

// The fan from corner origin of n corners, written out on its own.
Triangles fan(int32 n, int32 origin) {
  Triangles out;
  // k runs from 1 to n - 2, so a fan has n - 2 triangles, its indices wrapping modulo n.
  for (int32 k = 1; k + 1 < n; ++k) out.push_back({origin, (origin + k) % n, (origin + k + 1) % n});
  return out;
}

const Array<Vec3> kSquare{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const Array<Vec3> kFoldedQuad{{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}};
const Array<Vec3> kHexagon{{1, 0, 0}, {4, 0, 0}, {2, 1, 0}, {2, 3, 0}, {3, 4, 0}, {1, 4, 0}};
const Array<Vec3> kLShape{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
const Array<Vec3> kConvexHexagon{{2, 0, 0}, {4, 1, 0}, {4, 3, 0}, {2, 4, 0}, {0, 3, 0}, {0, 1, 0}};

// A named row: corners that are their own vertices, the mode, and the triangles expected.
struct CutCase {
  const char* name;
  Array<Vec3> corners;
  int32 mode;
  Triangles expected;
};

// the case's name, not its bytes, in the test's description
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name << ", mode " << c.mode; }

class CutTable : public testing::TestWithParam<CutCase> {};

TEST_P(CutTable, GivesTheExpectedTriangles) {
  EXPECT_EQ(cut(GetParam().corners, GetParam().mode), GetParam().expected);
}

const Triangles kHexFan0 = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}};

// Read across modes: mode 0 always gives the fan from corner 0. Modes 1, 2 and 7 move the folded
// quad's fan to corner 1, where fanScore is higher. Modes 2 and 7 cut the hexagon, whose every fan
// scores -1, into triangles that form no fan, while mode 1 keeps its fan from corner 0. The L
// shape and the convex hexagon still get the fan from corner 0 in mode 2. Faces of fewer than
// three corners give nothing.
INSTANTIATE_TEST_SUITE_P(
    Faces, CutTable,
    testing::Values(
        CutCase{"TriangleMode0", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0, {{0, 1, 2}}},
        CutCase{"TriangleMode1", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1, {{0, 1, 2}}},
        CutCase{"TriangleMode2", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 2, {{0, 1, 2}}},
        CutCase{"NoCornerMode2", {}, 2, {}},
        CutCase{"OneCornerMode1", {{0, 0, 0}}, 1, {}},
        CutCase{"TwoCornersMode0", {{0, 0, 0}, {1, 0, 0}}, 0, {}},
        CutCase{"TwoCornersMode2", {{0, 0, 0}, {1, 0, 0}}, 2, {}},
        CutCase{"SquareMode0", kSquare, 0, {{0, 1, 2}, {0, 2, 3}}},
        CutCase{"SquareMode1", kSquare, 1, {{0, 1, 2}, {0, 2, 3}}},
        CutCase{"SquareMode2", kSquare, 2, {{0, 1, 2}, {0, 2, 3}}},
        CutCase{"FoldedQuadMode0", kFoldedQuad, 0, {{0, 1, 2}, {0, 2, 3}}},
        CutCase{"FoldedQuadMode1", kFoldedQuad, 1, {{1, 2, 3}, {1, 3, 0}}},
        CutCase{"FoldedQuadMode2", kFoldedQuad, 2, {{1, 2, 3}, {1, 3, 0}}},
        CutCase{"FoldedQuadMode7", kFoldedQuad, 7, {{1, 2, 3}, {1, 3, 0}}},
        CutCase{"HexagonMode0", kHexagon, 0, kHexFan0},
        CutCase{"HexagonMode1", kHexagon, 1, kHexFan0},
        CutCase{"HexagonMode2", kHexagon, 2, {{0, 1, 2}, {5, 0, 2}, {5, 2, 3}, {3, 4, 5}}},
        CutCase{"HexagonMode7", kHexagon, 7, {{0, 1, 2}, {5, 0, 2}, {5, 2, 3}, {3, 4, 5}}},
        CutCase{"LShapeFoldedClipLosesToBestFan", kLShape, 2, kHexFan0},
        CutCase{"ConvexHexagonTakesTheFanExit", kConvexHexagon, 2, kHexFan0}),
    [](const testing::TestParamInfo<CutCase>& param) { return std::string(param.param.name); });

// exact values: a fused multiply-add in the cutter's build would change the last digits
TEST(CutPolygon, FoldedQuadScoresAreExact) {
  EXPECT_EQ(fanScore(kFoldedQuad, 0), 0.5000000000000001);
  EXPECT_EQ(fanScore(kFoldedQuad, 2), 0.5000000000000001);
  EXPECT_EQ(fanScore(kFoldedQuad, 1), 0.5773502691896257);
  EXPECT_EQ(fanScore(kFoldedQuad, 3), 0.5773502691896257);
}

TEST(CutPolygon, ShapesScoreAsTheirFoldsSay) {
  for (size_t d = 0; d < 4; ++d) EXPECT_EQ(fanScore(kSquare, d), 1.0);
  for (size_t d = 0; d < 6; ++d) EXPECT_EQ(fanScore(kHexagon, d), -1.0) << d;
  EXPECT_EQ(fanScore(kLShape, 0), 1.0);
  EXPECT_EQ(fanScore({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0), 2.0);
}

TEST(CutPolygon, TheSimpleFanStartsAtCornerZeroInCornerOrder) {
  EXPECT_EQ(cut(kConvexHexagon, kCutSimpleFan), (Triangles{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}));
  EXPECT_EQ(fan(5, 3), (Triangles{{3, 4, 0}, {3, 0, 1}, {3, 1, 2}})) << "the oracle itself";
  for (int32 mode : {0, 1, 2}) EXPECT_EQ(cut({{0, 0, 0}, {1, 0, 0}}, mode), Triangles{}) << "two corners, mode " << mode;
}

TEST(CutPolygon, CornerOutsideTheVerticesGivesNoTriangles) {
  for (int32 mode : {0, 1, 2}) {
    // An index below the list, one just past its end and one far past it each void the whole face,
    // not only the triangles that would use the bad corner.
    for (int32 bad : {-1, 4, 1 << 30}) {
      const MqoObject object = polygon(kSquare, 2, bad);
      EXPECT_TRUE(cutFirstFace(object, mode).empty()) << "mode " << mode << " index " << bad;
    }
  }
}

// n - 2 triangles of distinct corners in range, each in the face's cyclic order
void expectValidCut(const Triangles& triangles, size_t n) {
  ASSERT_EQ(triangles.size(), n - 2);
  for (const CornerTriangle& t : triangles) {
    for (int32 c : t) ASSERT_TRUE(c >= 0 && static_cast<size_t>(c) < n);
    const size_t a = static_cast<size_t>(t[0]), b = static_cast<size_t>(t[1]), c = static_cast<size_t>(t[2]);
    const size_t ab = (b + n - a) % n, ac = (c + n - a) % n;
    // Offsets are taken walking forward from a: b must come after a and before c. In a hexagon {5,
    // 0, 2} gives ab 1 and ac 3 and passes, while {5, 2, 0} gives ab 3 and ac 1 and fails. A
    // repeated corner makes ab 0 or ab equal to ac, so it fails too.
    EXPECT_TRUE(ab > 0 && ab < ac) << t[0] << " " << t[1] << " " << t[2];
  }
}

// Star-shaped polygon around the origin in a random plane: simple, of either winding.
Array<Vec3> randomSimplePolygon(std::mt19937& rng, size_t n) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Array<double> angles;
  for (size_t i = 0; i < n; ++i) angles.push_back(unit(rng) * 6.283185307179586);
  // Sorted angles around the origin make the polygon star-shaped and so simple; reversing half of
  // them flips the winding.
  std::sort(angles.begin(), angles.end());
  if (unit(rng) < 0.5) std::reverse(angles.begin(), angles.end());
  const Vec3 a{unit(rng), unit(rng), unit(rng)};
  const Vec3 b{unit(rng), -unit(rng), unit(rng)};
  Array<Vec3> corners;
  for (double t : angles) {
    const double r = 0.2 + unit(rng);
    corners.push_back(a * (r * std::cos(t)) + b * (r * std::sin(t)));
  }
  return corners;
}

TEST(CutPolygon, RandomSimplePolygonsKeepCountRangeAndWinding) {
  std::mt19937 rng(20160301);
  for (int round = 0; round < 400; ++round) {
    const size_t n = 3 + static_cast<size_t>(round % 30);
    const Array<Vec3> corners = randomSimplePolygon(rng, n);
    for (int32 mode : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "round " << round << " mode " << mode);
      expectValidCut(cut(corners, mode), n);
    }
  }
}

TEST(CutPolygon, DegenerateFacesStillGiveNMinus2Triangles) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Faces with every corner equal, all on one line, repeated neighbours, a NaN, infinities,
  // coordinates near 1e-300, and corners swinging back and forth between two points.
  const Array<Array<Vec3>> faces{
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}},
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 0}},
      {{0, 0, 0}, {1, 0, 0}, {nan, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0.5, 0}},
      {{0, 0, 0}, {inf, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-inf, 2, 0}, {0, 3, 1}},
      {{0, 0, 0}, {1e-300, 0, 0}, {1e-300, 1e-300, 0}, {0, 1e-300, 0}, {0, 0, 1e-300}, {1e-300, 0, 1e-300}},
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}}};
  for (size_t f = 0; f < faces.size(); ++f) {
    for (int32 mode : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "face " << f << " mode " << mode);
      expectValidCut(cut(faces[f], mode), faces[f].size());
    }
  }
}

TEST(CutPolygon, ReadsOnlyTheFacesVertices) {
  // the face uses vertices 3, 1, 4, 0 of a larger list, in that order
  MqoObject object;
  object.vertices = {{0, 1, 0}, {1, 0, 0}, {99, 99, 99}, {0, 0, 0}, {1, 1, 1}};
  MqoFaceValues face;
  face.vertexIndices = {3, 1, 4, 0};
  object.faces.push_back(face);
  // Triangles name corner positions, not vertex indices: corner 1 here is vertex 1 and corner 0 is
  // vertex 3.
  EXPECT_EQ(cutFirstFace(object, 1), (Triangles{{1, 2, 3}, {1, 3, 0}}));
}

// A circle with corner 0 pushed out into a spike, from where the circle's near edges are seen
// from behind: the fan from corner 0 folds.
MqoObject spikedCircle(size_t n) {
  Array<Vec3> corners;
  for (size_t i = 0; i < n; ++i) {
    const double t = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(n);
    // Only corner 0 sits out at radius 1.5.
    const double r = i == 0 ? 1.5 : 1.0;
    corners.push_back({r * std::cos(t), r * std::sin(t), 0});
  }
  return polygon(corners);
}

TEST(CutPolygon, FacesAboveTheCornerLimitGetTheFanFromCornerZeroInEveryMode) {
  MqoObject atLimit = spikedCircle(kMaxShapedCutCorners);
  // At the limit the cut starts at a corner other than 0, so the shaped choice still runs; with
  // one corner more, every mode, 0 included, falls back to the fan from corner 0.
  EXPECT_NE(cutFirstFace(atLimit, 1).front().front(), 0) << "the best fan still decides at the limit";

  MqoObject above = spikedCircle(kMaxShapedCutCorners + 1);
  for (int32 mode : {0, 1, 2, 7}) {
    EXPECT_EQ(cutFirstFace(above, mode), fan(static_cast<int32>(kMaxShapedCutCorners + 1), 0)) << "mode " << mode;
  }
}

// a hostile file: one face of 150,000 corners over the 4 vertices of a square
TEST(CutPolygon, HugeFaceOverFewVerticesIsCutAsAFan) {
  MqoObject object;
  object.vertices = kSquare;
  MqoFaceValues face;
  // Corners cycle through the square's four vertices, so 150,000 corners give 149,998 triangles,
  // the last one {0, 149998, 149999}, as a fan from corner 0 ends.
  for (int32 i = 0; i < 150000; ++i) face.vertexIndices.push_back(i % 4);
  object.faces.push_back(face);
  for (int32 mode : {1, 2}) {
    const Triangles triangles = cutFirstFace(object, mode);
    ASSERT_EQ(triangles.size(), 149998u);
    EXPECT_EQ(triangles.back(), (CornerTriangle{0, 149998, 149999}));
  }
}

}  // namespace
}  // namespace vantrel
