#include "convert/part_mesh.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>

#include "convert/cut_polygon.h"
#include "platform/parallel.h"

namespace vantrel {
namespace {

using s3d::Float2;
using s3d::Float3;
using s3d::MeshVertex;

constexpr Float2 kMissingUv{-0.5f, -0.5f};

Float3 meshPosition(const Vec3& v, double scale) { return s3d::ToFloat3(flipZ(v) * scale); }

Float2 meshUv(const Vec2& uv) { return {static_cast<float>(uv.x), static_cast<float>(uv.y)}; }

// below this many faces or vertices a range costs more to hand out than to do
constexpr size_t kMinimumRange = 2048;
// An object of fewer faces (a few megabytes of file) is converted on the calling thread: its
// work takes a few milliseconds, less than waking other threads for it costs.
constexpr size_t kParallelFaces = size_t{1} << 16;

struct FaceRules {
  const Array<MqoMaterial>& materials;
  bool doubleSided;

  bool validMaterial(int32 m) const { return hasMaterial(m, materials.size()); }
  bool reversed(int32 m) const { return doubleSided && materials[static_cast<size_t>(m)].dbls != 0; }
};

// Where the triangles of every face go, known before any face is cut (a face's triangle count
// hangs on its corners alone), so that the faces can be cut and placed chunk by chunk in any
// order: face f's triangles are [starts[f], starts[f + 1]) of all; per chunk of faces, the
// first entry of its triangles in each group's index list and, for a flat mesh, its first vertex.
struct FacePlaces {
  Array<size_t> starts;
  size_t chunkFaces = 1;
  size_t groupCount = 0;
  Array<size_t> groupEntries;  // chunk c, group g at c * groupCount + g
  Array<size_t> firstVertices;
  Array<size_t> groupSizes;
  size_t flatVertices = 0;
  bool anyReversed = false;
  bool parallel = true;  // false: all on the calling thread

  // the least vertices or indices a range of them holds
  size_t minimumRange() const { return parallel ? kMinimumRange : SIZE_MAX; }

  size_t chunks() const { return firstVertices.size(); }
  size_t triangles() const { return starts.back(); }
  size_t chunkBegin(size_t c) const { return c * chunkFaces; }
  size_t chunkEnd(size_t c) const { return std::min(starts.size() - 1, (c + 1) * chunkFaces); }
};

FacePlaces placeFaces(size_t groupCount, const MqoObject& object, const FaceRules& rules) {
  const size_t faces = object.faces.size();
  FacePlaces places;
  places.starts.resize(faces + 1);
  places.groupCount = groupCount;
  if (faces < kParallelFaces) {
    places.chunkFaces = std::max<size_t>(faces, 1);
    places.parallel = false;
  } else {
    // no more entries than faces, however many materials there are
    places.chunkFaces = std::max(kMinimumRange, groupCount);
  }
  const size_t chunks = (faces + places.chunkFaces - 1) / places.chunkFaces;
  places.groupEntries.assign(chunks * groupCount, 0);
  places.firstVertices.assign(chunks, 0);
  std::atomic<bool> anyReversed{false};
  // first what each face and chunk adds, then the sums before them
  s3d::RunParallel(chunks, [&](size_t c) {
    // summed here and stored once: neighbouring chunks' sums share cache lines
    Array<size_t> entries(groupCount, 0);
    size_t vertices = 0;
    bool reversedHere = false;
    for (size_t f = places.chunkBegin(c); f < places.chunkEnd(c); ++f) {
      const MqoFace& face = object.faces[f];
      const size_t triangles = cutTriangleCount(face.vertexIndices, object.vertices.size());
      places.starts[f + 1] = triangles;
      if (!rules.validMaterial(face.material)) continue;
      const bool reversed = rules.reversed(face.material);
      reversedHere = reversedHere || reversed;
      entries[static_cast<size_t>(face.material)] += triangles * (reversed ? 6 : 3);
      vertices += triangles * 3;
    }
    std::copy(entries.begin(), entries.end(), places.groupEntries.begin() + static_cast<ptrdiff_t>(c * groupCount));
    places.firstVertices[c] = vertices;
    if (reversedHere) anyReversed.store(true, std::memory_order_relaxed);
  });
  places.anyReversed = anyReversed.load();
  for (size_t f = 0; f < faces; ++f) places.starts[f + 1] += places.starts[f];
  places.groupSizes.assign(groupCount, 0);
  for (size_t c = 0; c < chunks; ++c) {
    size_t* entries = places.groupEntries.data() + c * groupCount;
    for (size_t g = 0; g < groupCount; ++g) places.groupSizes[g] += std::exchange(entries[g], places.groupSizes[g]);
    places.flatVertices += std::exchange(places.firstVertices[c], places.flatVertices);
  }
  return places;
}

// The groups as ranges of the mesh's index list, one after another in group order; room for the
// vertices and the index list.
void reserveMesh(ModelPart& part, const MqoObject& object, const FacePlaces& places) {
  s3d::MeshData& mesh = part.meshData;
  size_t total = 0;
  for (size_t g = 0; g < part.indexGroups.size(); ++g) {
    part.indexGroups[g].base = static_cast<int32>(total);
    part.indexGroups[g].entries = places.groupSizes[g];
    total += places.groupSizes[g];
  }
  mesh.vertices.reserve(object.shading == 0 ? places.flatVertices : object.vertices.size());
  mesh.indices.resize(total);
}

// Where each group's triangles go in the mesh's index list, from entry `first` of the group on.
Array<uint32*> groupOutputs(ModelPart& part, const size_t* first) {
  Array<uint32*> outputs(part.indexGroups.size());
  for (size_t g = 0; g < outputs.size(); ++g) {
    const size_t at = static_cast<size_t>(part.indexGroups[g].base) + (first ? first[g] : 0);
    outputs[g] = part.meshData.indices.data() + at;
  }
  return outputs;
}

// Cuts the faces of chunk c, each on its own, in order, handing each face's triangles to
// use(f, triangles).
template <class Use>
void cutChunk(const MqoObject& object, int32 mode, const FacePlaces& places, size_t c, const Use& use) {
  CutBuffers buffers;
  Array<CornerTriangle> triangles;
  for (size_t f = places.chunkBegin(c); f < places.chunkEnd(c); ++f) {
    triangles.clear();
    cutCorners(object.vertices, object.faces[f].vertexIndices, mode, buffers, triangles);
    use(f, triangles);
  }
}

// Writes the triangle (a, b, c), followed by (c, b, a) when it is reversed too; returns the end.
uint32* putTriangle(uint32* out, uint32 a, uint32 b, uint32 c, bool reversed) {
  *out++ = a;
  *out++ = b;
  *out++ = c;
  if (reversed) {
    *out++ = c;
    *out++ = b;
    *out++ = a;
  }
  return out;
}

// Three vertices of its own per triangle. The reversed triangles of double-sided faces
// share the front triangle's vertices, so they are left out of the normals, which are then
// computed here; false when the normals are still to be computed from the final index list.
bool buildFlat(ModelPart& part, const MqoObject& object, int32 mode, const FaceRules& rules,
               const FacePlaces& places, double scale) {
  Array<MeshVertex>& vertices = part.meshData.vertices;
  vertices.resize(places.flatVertices);
  // each face straight from its cutting into its vertices and groups
  s3d::RunParallel(places.chunks(), [&](size_t c) {
    Array<uint32*> groups = groupOutputs(part, places.groupEntries.data() + c * places.groupCount);
    uint32 j = static_cast<uint32>(places.firstVertices[c]);
    cutChunk(object, mode, places, c, [&](size_t f, const Array<CornerTriangle>& triangles) {
      const MqoFace& face = object.faces[f];
      if (!rules.validMaterial(face.material)) return;
      uint32*& group = groups[static_cast<size_t>(face.material)];
      const bool reversed = rules.reversed(face.material);
      for (const CornerTriangle& t : triangles) {
        group = putTriangle(group, j, j + 1, j + 2, reversed);
        for (int32 corner : t) {
          const size_t k = static_cast<size_t>(corner);
          const Vec3& p = object.vertices[static_cast<size_t>(face.vertexIndices[k])];
          vertices[j++] = {meshPosition(p, scale), {0, 0, 0}, k < face.uvs.size() ? meshUv(face.uvs[k]) : kMissingUv};
        }
      }
    });
  });
  if (!places.anyReversed) return false;
  // the front triangles: every vertex in order, three to a triangle
  Array<uint32> front;
  front.resize(vertices.size());
  s3d::RunParallelRanges(front.size(), places.minimumRange(), [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) front[i] = static_cast<uint32>(i);
  });
  part.meshData.computeNormals(front);
  return true;
}

// The triangles of every face into the groups, each corner as its MQO vertex or, where a face
// gives the vertex another texture coordinate than the first face did, a copy of it (in copies,
// the vertex it copies in copied).
void splitByUv(ModelPart& part, const MqoObject& object, const FaceRules& rules, const FacePlaces& places,
               const Array<CornerTriangle>& cut, Array<MeshVertex>& copies, Array<uint32>& copied) {
  // in face order: which face gives a vertex its texture coordinate, and which copies it, depends on it
  s3d::MeshData& mesh = part.meshData;
  const uint32 own = static_cast<uint32>(mesh.vertices.size());
  Array<uint32> map;
  Array<uint32*> groups = groupOutputs(part, nullptr);
  for (size_t f = 0; f < object.faces.size(); ++f) {
    const MqoFace& face = object.faces[f];
    // no triangles: fewer than 3 corners or a vertex number out of range
    if (!rules.validMaterial(face.material) || places.starts[f] == places.starts[f + 1]) continue;
    const size_t n = face.vertexIndices.size();
    map.resize(n);
    for (size_t k = 0; k < n; ++k) {
      const uint32 l = static_cast<uint32>(face.vertexIndices[k]);
      map[k] = l;
      if (k >= face.uvs.size()) continue;
      const Float2 uv = meshUv(face.uvs[k]);
      MeshVertex& vertex = mesh.vertices[l];
      if (vertex.texcoord.x < 0) {
        vertex.texcoord = uv;
      } else if (uv.x != vertex.texcoord.x || uv.y != vertex.texcoord.y) {
        map[k] = own + static_cast<uint32>(copies.size());
        copies.push_back({vertex.position, {0, 0, 0}, uv});
        copied.push_back(l);
      }
    }
    uint32*& group = groups[static_cast<size_t>(face.material)];
    const bool reversed = rules.reversed(face.material);
    for (size_t t = places.starts[f]; t < places.starts[f + 1]; ++t) {
      const CornerTriangle& c = cut[t];
      const uint32 a = map[static_cast<size_t>(c[0])], b = map[static_cast<size_t>(c[1])],
                   d = map[static_cast<size_t>(c[2])];
      group = putTriangle(group, a, b, d, reversed);
    }
  }
}

// One mesh vertex per MQO vertex, split where faces give a vertex different texture
// coordinates; the normals come from every face before the splitting.
void buildSmooth(ModelPart& part, const MqoObject& object, int32 mode, const FaceRules& rules,
                 const FacePlaces& places, double scale) {
  s3d::MeshData& mesh = part.meshData;
  mesh.vertices.resize(object.vertices.size());
  s3d::RunParallelRanges(object.vertices.size(), places.minimumRange(), [&](size_t begin, size_t end) {
    for (size_t v = begin; v < end; ++v) mesh.vertices[v] = {meshPosition(object.vertices[v], scale), {0, 0, 0}, kMissingUv};
  });

  // each face's triangles kept for the splitting below, and its vertices in a list for the normals
  Array<CornerTriangle> cut;
  Array<uint32> everyTriangle;
  cut.resize(places.triangles());
  everyTriangle.resize(places.triangles() * 3);
  s3d::RunParallel(places.chunks(), [&](size_t c) {
    cutChunk(object, mode, places, c, [&](size_t f, const Array<CornerTriangle>& triangles) {
      const MqoFaceList<int32> corners = object.faces[f].vertexIndices;
      std::copy(triangles.begin(), triangles.end(), cut.begin() + static_cast<ptrdiff_t>(places.starts[f]));
      uint32* out = everyTriangle.data() + 3 * places.starts[f];
      for (const CornerTriangle& t : triangles) {
        for (int32 k : t) *out++ = static_cast<uint32>(corners[static_cast<size_t>(k)]);
      }
    });
  });
  // the normals are summed beside the splitting: they write nothing but the normals of the MQO
  // vertices, the splitting neither reads those nor moves the vertices
  const s3d::NormalTasks normals(mesh, everyTriangle);
  Array<MeshVertex> copies;
  Array<uint32> copied;  // the vertex each copy is of, whose normal it gets
  const auto task = [&](size_t t) {
    if (t == 0) return splitByUv(part, object, rules, places, cut, copies, copied);
    normals.run(t - 1);
  };
  if (places.parallel) {
    s3d::RunParallel(normals.count() + 1, task);
  } else {
    for (size_t t = 0; t <= normals.count(); ++t) task(t);
  }
  for (size_t i = 0; i < copies.size(); ++i) copies[i].normal = mesh.vertices[copied[i]].normal;
  mesh.vertices.insert(mesh.vertices.end(), copies.begin(), copies.end());
}

}  // namespace

void buildPartMesh(ModelPart& part, const MqoObject& object, const Array<MqoMaterial>& materials,
                   int32 cutMode, bool doubleSided, double scale) {
  part.indexGroups.assign(materials.size(), IndexGroup());
  part.meshData = s3d::MeshData();
  const FaceRules rules{materials, doubleSided};
  const FacePlaces places = placeFaces(part.indexGroups.size(), object, rules);
  reserveMesh(part, object, places);

  if (object.shading != 0) {
    buildSmooth(part, object, cutMode, rules, places, scale);
  } else if (!buildFlat(part, object, cutMode, rules, places, scale)) {
    part.meshData.computeNormals();
  }
}

}  // namespace vantrel
