#include "platform/mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/parallel.h"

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

// What a triangle adds at its corners: its unit normal weighted by each corner's angle.
struct CornerWeights {
  D3 unit;
  double angle[3];
};

// False for a triangle that adds nothing.
bool cornerWeights(const D3& p0, const D3& p1, const D3& p2, CornerWeights& out) {
  const D3 e01 = sub(p1, p0), e02 = sub(p2, p0), e12 = sub(p2, p1);
  const D3 n = cross(e01, e02);
  const double len = length(n);
  // a degenerate triangle has no direction to give: it must not spoil its neighbours
  if (!(len > 0.0) || !std::isfinite(len)) return false;
  out.unit = {n.x / len, n.y / len, n.z / len};
  out.angle[0] = angleBetween(e01, e02);
  out.angle[1] = angleBetween(sub(p0, p1), e12);
  out.angle[2] = angleBetween(sub(p0, p2), sub(p1, p2));
  return std::isfinite(out.angle[0]) && std::isfinite(out.angle[1]) && std::isfinite(out.angle[2]) &&
         finite(out.unit);
}

// below these a range costs more to hand out than to do
constexpr size_t kIndicesPerCheck = size_t{1} << 16;
constexpr size_t kVerticesPerRange = size_t{1} << 12;
// the normals of a mesh of fewer triangles (a model of a few megabytes) are summed on the
// calling thread: a few milliseconds, less than waking other threads for them costs
constexpr size_t kParallelTriangles = size_t{1} << 16;

}  // namespace

bool MeshData::computeNormals() { return computeNormals(indices); }

bool MeshData::computeNormals(const Array<uint32>& triangleIndices) {
  const NormalTasks tasks(*this, triangleIndices);
  RunParallel(tasks.count(), [&](size_t task) { tasks.run(task); });
  return tasks.count() > 0;
}

NormalTasks::NormalTasks(MeshData& mesh, const Array<uint32>& triangleIndices)
    : mesh_(&mesh), indices_(&triangleIndices) {
  if (triangleIndices.empty() || mesh.vertices.empty()) return;
  const size_t count = mesh.vertices.size();
  std::atomic<bool> outside{false};
  RunParallelRanges(triangleIndices.size(), kIndicesPerCheck, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      if (triangleIndices[i] >= count) {
        outside.store(true, std::memory_order_relaxed);
        return;
      }
    }
  });
  if (outside.load()) return;
  // every range walks all the triangles: one range per thread, no more
  const size_t ranges = triangleIndices.size() / 3 < kParallelTriangles
                            ? 1
                            : std::clamp<size_t>(count / kVerticesPerRange, 1, ParallelWidth());
  step_ = (count + ranges - 1) / ranges;
  ranges_ = (count + step_ - 1) / step_;
}

// Each range of vertices walks all triangles in order and sums only its own corners, so every
// sum is added in the order one thread would add it; a triangle with corners in several ranges
// is computed by each of them, to the same bits.
void NormalTasks::run(size_t task) const {
  Array<MeshVertex>& vertices = mesh_->vertices;
  const size_t begin = task * step_;
  const size_t end = std::min(vertices.size(), begin + step_);
  const size_t width = end - begin;
  const size_t triangles = indices_->size() / 3;
  const uint32* index = indices_->data();
  Array<D3> sums(width);
  for (size_t t = 0; t < triangles; ++t) {
    const uint32 corner[3] = {index[3 * t], index[3 * t + 1], index[3 * t + 2]};
    const bool mine[3] = {corner[0] - begin < width, corner[1] - begin < width, corner[2] - begin < width};
    if (!mine[0] && !mine[1] && !mine[2]) continue;
    CornerWeights w;
    if (!cornerWeights(toD3(vertices[corner[0]].position), toD3(vertices[corner[1]].position),
                       toD3(vertices[corner[2]].position), w))
      continue;
    for (int k = 0; k < 3; ++k) {
      if (!mine[k]) continue;
      D3& s = sums[corner[k] - begin];
      s.x += w.unit.x * w.angle[k];
      s.y += w.unit.y * w.angle[k];
      s.z += w.unit.z * w.angle[k];
    }
  }
  for (size_t v = begin; v < end; ++v) {
    const D3& s = sums[v - begin];
    const double len = length(s);
    Float3 n;
    if (len > 0.0 && std::isfinite(len))
      n = {static_cast<float>(s.x / len), static_cast<float>(s.y / len), static_cast<float>(s.z / len)};
    vertices[v].normal = n;
  }
}

DynamicMesh::DynamicMesh(const MeshData& data) {
  if (data.vertices.empty() || data.indices.empty()) return;
  auto resource = std::make_shared<MeshResource>();
  resource->data = data;
  resource_ = std::move(resource);
}

}  // namespace s3d
