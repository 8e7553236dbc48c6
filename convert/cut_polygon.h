// Cutting an MQO face into triangles of corner positions within the face.
#pragma once

#include <array>
#include <span>

#include "mqo/document.h"

namespace vantrel {

// Cutting modes of the "cut" option; any other value cuts like kCutProjection.
constexpr int32 kCutSimpleFan = 0;
constexpr int32 kCutBestFan = 1;
constexpr int32 kCutProjection = 2;

using CornerTriangle = std::array<int32, 3>;

// Faces of more corners than this are cut like mode 0 in every mode: the best fan and the
// projection cost the square of the corner count, which a hostile file could make endless.
constexpr size_t kMaxShapedCutCorners = 1000;

// Working arrays of the cutter, kept between faces so that a whole object is cut
// without allocating per face. The results do not depend on what they held before.
struct CutBuffers {
  Array<Vec3> positions, normals, projected, unitEdges, normalsOfTriangles;
  Array<double> edgeLengths, angles, turning;
  Array<int32> next, previous, witness;
  Array<std::array<int32, 3>> edgeOwners;
};

// True when every corner names a vertex of the list.
bool cornersInRange(std::span<const int32> vertexIndices, size_t vertexCount);

// How many triangles cutCorners appends for the face: n - 2 of n >= 3 corners that all name a
// vertex, else 0. It hangs on nothing else, so the triangles' places are known before any is cut.
size_t cutTriangleCount(std::span<const int32> vertexIndices, size_t vertexCount);

// Appends the n - 2 triangles of face to out (none for fewer than 3 corners, or when a
// corner lies outside vertices, which is then never read). Above kMaxShapedCutCorners
// corners every mode gives the fan from corner 0.
void cutCorners(const Array<Vec3>& vertices, std::span<const int32> vertexIndices, int32 mode,
                CutBuffers& buffers, Array<CornerTriangle>& out);

// The smallest cosine between the normals of neighbouring triangles of the fan from
// corner origin of the polygon; 2 when the fan has fewer than two triangles.
double fanScore(const Array<Vec3>& corners, size_t origin);

}  // namespace vantrel
