// Mesh data on the CPU side, and s3d::DynamicMesh, a shared handle a renderer uploads on first use.
#pragma once

#include <memory>

#include "platform/math.h"

namespace s3d {

struct MeshVertex {
  Float3 position;
  Float3 normal;
  Float2 texcoord;
  friend bool operator==(const MeshVertex&, const MeshVertex&) = default;
};

struct MeshData {
  Array<MeshVertex> vertices;
  Array<uint32> indices;  // three per triangle

  // Every vertex's normal := the normalized sum, over the triangles using it, of the
  // triangle's unit normal normalize((p1 - p0) x (p2 - p0)) weighted by its angle at the
  // vertex; an unused vertex gets (0, 0, 0). Changes nothing and returns false when there
  // are no indices or no vertices, or an index is not below the vertex count.
  bool computeNormals();
  // The same from the given index list instead of the mesh's own (the conversion passes
  // only the front triangles, leaving out the reversed copies of double-sided faces).
  bool computeNormals(const Array<uint32>& triangleIndices);
};

// MeshData::computeNormals in tasks, for a caller that runs other work beside them in the same
// run: the tasks read the vertices' positions and write only their normals, and the vertex list
// must not change until they have all run. A mesh of a few megabytes' worth of triangles gives
// one task.
class NormalTasks {
 public:
  // Checks the index list as computeNormals does: no tasks where it would return false.
  NormalTasks(MeshData& mesh, const Array<uint32>& triangleIndices);
  size_t count() const { return ranges_; }
  // Sets the normals of the task's own share of the vertices.
  void run(size_t task) const;

 private:
  MeshData* mesh_;
  const Array<uint32>* indices_;
  size_t step_ = 0;
  size_t ranges_ = 0;
};

struct MeshResource {
  MeshData data;
  // Renderer-side resource, created on first draw and released with the last handle.
  mutable std::shared_ptr<void> gpu;
};

class DynamicMesh {
 public:
  DynamicMesh() = default;
  // Empty for data without vertices or without indices.
  explicit DynamicMesh(const MeshData& data);

  bool isEmpty() const { return !resource_; }
  const MeshData& data() const { return resource_->data; }
  const std::shared_ptr<const MeshResource>& resource() const { return resource_; }
  friend bool operator==(const DynamicMesh&, const DynamicMesh&) = default;

 private:
  std::shared_ptr<const MeshResource> resource_;
};

}  // namespace s3d
