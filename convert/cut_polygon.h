// Cutting an MQO face into triangles of corner positions within the face.
#pragma once

#include <array>

#include "mqo/document.h"

namespace vantrel {

// Cutting modes of the "cut" option; any other value cuts like kCutProjection.
constexpr int32 kCutSimpleFan = 0;
constexpr int32 kCutBestFan = 1;
constexpr int32 kCutProjection = 2;

using CornerTriangle = std::array<int32, 3>;

// Working arrays of the cutter, kept between faces so that a whole object is cut
// without allocating per face. The results do not depend on what they held before.
struct CutBuffers {
  Array<Vec3> positions, directions, directionTable, normals, projected, unitEdges;
  Array<double> edgeLengths, turning;
  Array<int32> remaining;
};

// True when every corner names a vertex of the list.
bool cornersInRange(const Array<int32>& vertexIndices, size_t vertexCount);

// Appends the n - 2 triangles of face to out (none for fewer than 3 corners, or when a
// corner lies outside vertices, which is then never read).
void cutCorners(const Array<Vec3>& vertices, const Array<int32>& vertexIndices, int32 mode,
                CutBuffers& buffers, Array<CornerTriangle>& out);

// The smallest cosine between the normals of neighbouring triangles of the fan from
// corner origin of the polygon; 2 when the fan has fewer than two triangles.
double fanScore(const Array<Vec3>& corners, size_t origin);

// Fills face.triangles by the rules of the cutting mode.
void cutPolygon(const MqoObject& object, MqoFace& face, int32 mode);
// face.triangles := the fan from corner origin.
void fanTriangulate(MqoFace& face, int32 origin);

}  // namespace vantrel
