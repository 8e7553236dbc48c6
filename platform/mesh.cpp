#include "platform/mesh.h"

#include <cmath>

#include "platform/memory.h"

namespace s3d {
namespace {

struct D3 {
  double x = 0, y = 0, z = 0;
};

D3 toD3(const Float3& f) { return {f.x, f.y, f.z}; }
D3 sub(const D3& a, const D3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 cross(const D3& a, const D3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(const D3& a) { return std::sqrt(dot(a, a)); }
bool finite(const D3& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// Angle between two edges leaving a corner; atan2 stays accurate for thin triangles.
double angleBetween(const D3& a, const D3& b) { return std::atan2(length(cross(a, b)), dot(a, b)); }

}  // namespace

bool MeshData::computeNormals() { return computeNormals(indices); }

bool MeshData::computeNormals(const Array<uint32>& triangleIndices) {
  if (triangleIndices.empty() || vertices.empty()) return false;
  for (const uint32 i : triangleIndices)
    if (i >= vertices.size()) return false;

  Array<D3> sums;
  ReserveLarge(sums, vertices.size());
  sums.resize(vertices.size());
  const size_t triangles = triangleIndices.size() / 3;
  for (size_t t = 0; t < triangles; ++t) {
    const uint32 i0 = triangleIndices[3 * t], i1 = triangleIndices[3 * t + 1], i2 = triangleIndices[3 * t + 2];
    const D3 p0 = toD3(vertices[i0].position), p1 = toD3(vertices[i1].position), p2 = toD3(vertices[i2].position);
    const D3 e01 = sub(p1, p0), e02 = sub(p2, p0), e12 = sub(p2, p1);
    const D3 n = cross(e01, e02);
    const double len = length(n);
    // a degenerate triangle has no direction to give: it must not spoil its neighbours
    if (!(len > 0.0) || !std::isfinite(len)) continue;
    const D3 unit{n.x / len, n.y / len, n.z / len};
    const double a0 = angleBetween(e01, e02);
    const double a1 = angleBetween(sub(p0, p1), e12);
    const double a2 = angleBetween(sub(p0, p2), sub(p1, p2));
    if (!std::isfinite(a0) || !std::isfinite(a1) || !std::isfinite(a2) || !finite(unit)) continue;
    const uint32 corner[3] = {i0, i1, i2};
    const double angle[3] = {a0, a1, a2};
    for (int k = 0; k < 3; ++k) {
      D3& s = sums[corner[k]];
      s.x += unit.x * angle[k];
      s.y += unit.y * angle[k];
      s.z += unit.z * angle[k];
    }
  }
  for (size_t v = 0; v < vertices.size(); ++v) {
    const D3& s = sums[v];
    const double len = length(s);
    Float3 n;
    if (len > 0.0 && std::isfinite(len))
      n = {static_cast<float>(s.x / len), static_cast<float>(s.y / len), static_cast<float>(s.z / len)};
    vertices[v].normal = n;
  }
  return true;
}

DynamicMesh::DynamicMesh(const MeshData& data) {
  if (data.vertices.empty() || data.indices.empty()) return;
  auto resource = std::make_shared<MeshResource>();
  ReserveLarge(resource->data.vertices, data.vertices.size());
  ReserveLarge(resource->data.indices, data.indices.size());
  resource->data = data;
  resource_ = std::move(resource);
}

}  // namespace s3d
