// The plain normal computation, one thread adding triangle after triangle, that the spread
// one of MeshData must agree with bit for bit.
#pragma once

#include <cmath>

#include "platform/mesh.h"

namespace vantrel::test {

namespace normals_detail {

// Sums are kept in double so that rounding to float happens only once per vertex, at the end,
// rather than after every triangle.
struct D3 {
  double x = 0, y = 0, z = 0;
};

inline D3 toD3(const s3d::Float3& f) { return {f.x, f.y, f.z}; }
inline D3 sub(const D3& a, const D3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline D3 cross(const D3& a, const D3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double length(const D3& a) { return std::sqrt(dot(a, a)); }
// The angle comes from atan2 of the cross product's length and the dot product, which stays
// accurate near 0 and π and always lies in [0, π].
inline double angleBetween(const D3& a, const D3& b) { return std::atan2(length(cross(a, b)), dot(a, b)); }

}  // namespace normals_detail

// MeshData::computeNormals(triangleIndices) written plainly; false on the same inputs.
inline bool referenceNormals(s3d::MeshData& mesh, const s3d::Array<s3d::uint32>& triangleIndices) {
  using namespace normals_detail;
  // These are the same inputs on which the method under comparison returns false; the mesh is left
  // untouched.
  if (triangleIndices.empty() || mesh.vertices.empty()) return false;
  for (const s3d::uint32 i : triangleIndices)
    if (i >= mesh.vertices.size()) return false;
  s3d::Array<D3> sums(mesh.vertices.size());
  // A trailing index count that is not a multiple of three is dropped by the division: 7 indices
  // give 2 triangles.
  for (size_t t = 0; t < triangleIndices.size() / 3; ++t) {
    const s3d::uint32 corner[3] = {triangleIndices[3 * t], triangleIndices[3 * t + 1], triangleIndices[3 * t + 2]};
    const D3 p0 = toD3(mesh.vertices[corner[0]].position), p1 = toD3(mesh.vertices[corner[1]].position),
             p2 = toD3(mesh.vertices[corner[2]].position);
    const D3 e01 = sub(p1, p0), e02 = sub(p2, p0), e12 = sub(p2, p1);
    const D3 n = cross(e01, e02);
    const double len = length(n);
    // A zero-area triangle adds nothing; the negated comparison also catches a NaN length.
    if (!(len > 0.0) || !std::isfinite(len)) continue;
    const D3 unit{n.x / len, n.y / len, n.z / len};
    // Each corner's angle is between the two edges leaving that corner, so corners 1 and 2 use
    // edges reversed to start there.
    const double angle[3] = {angleBetween(e01, e02), angleBetween(sub(p0, p1), e12),
                             angleBetween(sub(p0, p2), sub(p1, p2))};
    if (!std::isfinite(angle[0]) || !std::isfinite(angle[1]) || !std::isfinite(angle[2]) ||
        !std::isfinite(unit.x) || !std::isfinite(unit.y) || !std::isfinite(unit.z))
      continue;
    // Each corner adds the unit face normal weighted by its angle: for (0,0,0), (1,0,0), (0,1,0)
    // the normal is (0,0,1) and the weights are π/2, π/4, π/4.
    for (int k = 0; k < 3; ++k) {
      D3& s = sums[corner[k]];
      s.x += unit.x * angle[k];
      s.y += unit.y * angle[k];
      s.z += unit.z * angle[k];
    }
  }
  for (size_t v = 0; v < mesh.vertices.size(); ++v) {
    const D3& s = sums[v];
    const double len = length(s);
    s3d::Float3 n;
    // A vertex no triangle reached, or whose sum cancelled out, keeps a default-constructed
    // Float3.
    if (len > 0.0 && std::isfinite(len))
      n = {static_cast<float>(s.x / len), static_cast<float>(s.y / len), static_cast<float>(s.z / len)};
    // Every vertex's normal is overwritten, including those of vertices no triangle uses.
    mesh.vertices[v].normal = n;
  }
  return true;
}

}  // namespace vantrel::test
