// The plain cutter that the faster one in convert/ must agree with (see reference_cutter.cpp).
#pragma once

#include "convert/cut_polygon.h"

namespace vantrel::reference {

struct Buffers {
  Array<Vec3> positions, directions, directionTable, normals, projected, unitEdges;
  Array<double> edgeLengths, turning;
  Array<int32> remaining;
};

// Appends the triangles of the face by the plain rules, whatever its corner count.
void cutCorners(const Array<Vec3>& vertices, const Array<int32>& vertexIndices, int32 mode, Buffers& buffers,
                Array<CornerTriangle>& out);

}  // namespace vantrel::reference
