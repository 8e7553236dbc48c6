// The cutter against the plain one it replaced (tests/convert/reference_cutter.cpp): faces of up to
// kMaxShapedCutCorners corners must get the very same triangles in every mode.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "convert/cut_polygon.h"
#include "tests/convert/reference_cutter.h"

namespace vantrel {
namespace {

// A vertex list and the corners that index into it, as one face sees them.
struct Face {
  Array<Vec3> vertices;
  Array<int32> corners;
};

// Each corner names the vertex at its own position.
Face ownVertices(const Array<Vec3>& points) {
  Face face{points, {}};
  for (size_t i = 0; i < points.size(); ++i) face.corners.push_back(static_cast<int32>(i));
  return face;
}

void expectSameTriangles(const Face& face, const std::string& what) {
  // Modes 1, 2 and 7, each with fresh buffers on both sides. The first mismatch stops the test and
  // reports the face's kind, corner count and mode.
  for (int32 mode : {1, 2, 7}) {
    CutBuffers buffers;
    Array<CornerTriangle> fast;
    cutCorners(face.vertices, face.corners, mode, buffers, fast);
    reference::Buffers plainBuffers;
    Array<CornerTriangle> plain;
    reference::cutCorners(face.vertices, face.corners, mode, plainBuffers, plain);
    ASSERT_EQ(fast, plain) << what << ", " << face.corners.size() << " corners, mode " << mode;
  }
}

// Corners around a centre in a random plane, at random radii: simple or, with wild radii and
// unsorted angles, crossing itself.
Array<Vec3> aroundCentre(std::mt19937& rng, size_t n, double radiusSpread, bool sorted) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Array<double> angles;
  for (size_t i = 0; i < n; ++i) angles.push_back(unit(rng) * 6.283185307179586);
  if (sorted) std::sort(angles.begin(), angles.end());
  // Half the faces are reversed, so both windings are covered.
  if (unit(rng) < 0.5) std::reverse(angles.begin(), angles.end());
  const Vec3 a{unit(rng), unit(rng), unit(rng)};
  // Two random directions span the face's plane; a's components are never negative and b's y never
  // positive.
  const Vec3 b{unit(rng), -unit(rng), unit(rng)};
  Array<Vec3> points;
  for (double t : angles) {
    // With spread 1 the radii fall between 0.2 and 1.2; with spread 3 they reach 3.2, which
    // together with unsorted angles lets edges cross.
    const double r = 0.2 + radiusSpread * unit(rng);
    // The z jitter of up to 0.01 keeps the face slightly off its plane.
    points.push_back(a * (r * std::cos(t)) + b * (r * std::sin(t)) + Vec3{0, 0, 0.01 * unit(rng)});
  }
  return points;
}

// Small integer coordinates: equal corners, corners on one line and normals along the axes,
// whose dot products are exactly zero.
Array<Vec3> onGrid(std::mt19937& rng, size_t n) {
  // Only 3 × 3 × 2 = 18 distinct points exist, so longer faces are bound to repeat corners.
  std::uniform_int_distribution<int> coordinate(0, 2), height(0, 1);
  Array<Vec3> points;
  for (size_t i = 0; i < n; ++i)
    points.push_back({static_cast<double>(coordinate(rng)), static_cast<double>(coordinate(rng)),
                      static_cast<double>(height(rng))});
  return points;
}

TEST(CutAgreement, RandomFacesOfEveryKind) {
  // A fixed seed keeps every run on the same faces.
  std::mt19937 rng(20161216);
  for (int round = 0; round < 600; ++round) {
    // Sizes cycle from 4 to 48 corners.
    const size_t n = 4 + static_cast<size_t>(round % 45);
    expectSameTriangles(ownVertices(aroundCentre(rng, n, 1.0, true)), "simple");
    // Angles are sorted only on even rounds, so odd rounds cross by corner order as well as by
    // radius.
    expectSameTriangles(ownVertices(aroundCentre(rng, n, 3.0, round % 2 == 0)), "crossing");
    expectSameTriangles(ownVertices(onGrid(rng, n)), "grid");
  }
}

TEST(CutAgreement, CornersSharingFewVertices) {
  std::mt19937 rng(7);
  const Array<Vec3> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  // Every face reuses the same four vertices: the cycling face repeats the square, and the random
  // one picks any vertex for each corner.
  for (size_t n : {6, 7, 13, 40, 301}) {
    Face cycling{square, {}};
    Face random{square, {}};
    std::uniform_int_distribution<int32> vertex(0, 3);
    for (size_t i = 0; i < n; ++i) {
      cycling.corners.push_back(static_cast<int32>(i % 4));
      random.corners.push_back(vertex(rng));
    }
    expectSameTriangles(cycling, "square over and over");
    expectSameTriangles(random, "random vertices of a square");
  }
}

TEST(CutAgreement, NonFiniteAndTinyCoordinates) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    Array<Vec3> points = aroundCentre(rng, 6 + static_cast<size_t>(round % 20), 1.0, true);
    const double odd[] = {nan, inf, -inf, 1e-300, 1e300};
    // One corner per round gets a NaN, an infinity, a tiny or a huge y, with the kind and the
    // corner changing each round.
    points[static_cast<size_t>(round) % points.size()].y = odd[round % 5];
    expectSameTriangles(ownVertices(points), "odd coordinate");
  }
}

// Flower-like outlines: many reflex corners, so the clipping takes many rounds.
Array<Vec3> wavyOutline(size_t n, int32 petals, double depth) {
  Array<Vec3> points;
  for (size_t i = 0; i < n; ++i) {
    const double t = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(n);
    // The radius swings by depth around 1, petals times around the outline, and z wobbles by up to
    // 0.02, so the outline is not flat.
    const double r = 1.0 + depth * std::sin(petals * t);
    points.push_back({r * std::cos(t), r * std::sin(t), 0.02 * std::sin(3 * t)});
  }
  return points;
}

TEST(CutAgreement, LargeFacesUpToTheLimit) {
  expectSameTriangles(ownVertices(wavyOutline(200, 17, 0.4)), "flower");
  expectSameTriangles(ownVertices(wavyOutline(kMaxShapedCutCorners, 50, 0.3)), "flower");
  Array<Vec3> zigzag;
  for (size_t i = 0; i < kMaxShapedCutCorners; ++i) {
    const double t = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(kMaxShapedCutCorners);
    // Radii alternating between 1 and 0.6 make every other corner reflex, with exactly as many
    // corners as the limit allows.
    const double r = i % 2 == 0 ? 1.0 : 0.6;
    zigzag.push_back({r * std::cos(t), r * std::sin(t), 0});
  }
  expectSameTriangles(ownVertices(zigzag), "zigzag");
}

}  // namespace
}  // namespace vantrel
