// Every step in the order the rules give it: each face cut and placed in turn, every triangle
// appended, the normals summed triangle after triangle.
#include "tests/convert/reference_part_mesh.h"

#include "convert/cut_polygon.h"
#include "convert/part_mesh.h"
#include "tests/support/reference_normals.h"

namespace vantrel::reference {
namespace {

using s3d::Float2;
using s3d::MeshVertex;

// A negative u marks a missing UV; the smooth path treats any vertex whose u is negative as not
// yet given one.
constexpr Float2 kMissingUv{-0.5f, -0.5f};

// Mirrors z, then scales, then narrows to float; a zero z becomes -0.
s3d::Float3 meshPosition(const Vec3& v, double scale) { return s3d::ToFloat3(flipZ(v) * scale); }

Float2 meshUv(const Vec2& uv) { return {static_cast<float>(uv.x), static_cast<float>(uv.y)}; }

// Whether faces of material m also get reversed triangles; m must already be a valid index, which
// hasMaterial checks before each call.
bool reversed(const Array<MqoMaterial>& materials, int32 m, bool doubleSided) {
  return doubleSided && materials[static_cast<size_t>(m)].dbls != 0;
}

}  // namespace

// Cuts every face first, then places vertices and collects indices per material, then lays the
// groups end to end and finishes the normals.
void buildPartMesh(ModelPart& part, const MqoObject& object, const Array<MqoMaterial>& materials, int32 cutMode,
                   bool doubleSided, double scale) {
  // One group per material, even for materials no face uses.
  part.indexGroups.assign(materials.size(), IndexGroup());
  part.meshData = s3d::MeshData();
  s3d::MeshData& mesh = part.meshData;
  Array<Array<uint32>> groups(materials.size());
  CutBuffers buffers;
  Array<Array<CornerTriangle>> cut(object.faces.size());
  for (size_t f = 0; f < object.faces.size(); ++f)
    cutCorners(object.vertices, object.faces[f].vertexIndices, cutMode, buffers, cut[f]);

  bool normalsDone = false;
  // Flat: each triangle gets three new vertices with a zero normal and the corner's UV or the
  // missing marker.
  if (object.shading == 0) {
    Array<uint32> front;
    bool anyReversed = false;
    for (size_t f = 0; f < object.faces.size(); ++f) {
      const MqoFace& face = object.faces[f];
      if (!hasMaterial(face.material, materials.size())) continue;
      Array<uint32>& group = groups[static_cast<size_t>(face.material)];
      const bool back = reversed(materials, face.material, doubleSided);
      anyReversed = anyReversed || back;
      for (const CornerTriangle& t : cut[f]) {
        const uint32 j = static_cast<uint32>(mesh.vertices.size());
        group.insert(group.end(), {j, j + 1, j + 2});
        if (back) group.insert(group.end(), {j + 2, j + 1, j});
        // front holds only front triangles; when reversed triangles exist, normals are summed from
        // front alone, so no reversed copy cancels its triangle's normal.
        front.insert(front.end(), {j, j + 1, j + 2});
        for (int32 corner : t) {
          const size_t k = static_cast<size_t>(corner);
          const Vec3& p = object.vertices[static_cast<size_t>(face.vertexIndices[k])];
          mesh.vertices.push_back({meshPosition(p, scale), {0, 0, 0}, k < face.uvs.size() ? meshUv(face.uvs[k]) : kMissingUv});
        }
      }
    }
    if (anyReversed) {
      test::referenceNormals(mesh, front);
      normalsDone = true;
    }
  } else {
    // Smooth: one vertex per object vertex, each starting with the missing UV.
    for (const Vec3& v : object.vertices) mesh.vertices.push_back({meshPosition(v, scale), {0, 0, 0}, kMissingUv});
    Array<uint32> all;
    // Normals are summed over every face's triangles, whatever its material, before any vertex is
    // split, so the copies made below carry the finished normal.
    for (size_t f = 0; f < object.faces.size(); ++f) {
      for (const CornerTriangle& t : cut[f])
        for (int32 k : t) all.push_back(static_cast<uint32>(object.faces[f].vertexIndices[static_cast<size_t>(k)]));
    }
    test::referenceNormals(mesh, all);
    normalsDone = true;
    for (size_t f = 0; f < object.faces.size(); ++f) {
      const MqoFace& face = object.faces[f];
      // A face without a material or without triangles adds nothing, which also keeps its vertex
      // numbers from indexing mesh.vertices.
      if (!hasMaterial(face.material, materials.size()) || face.vertexIndices.size() < 3 || cut[f].empty()) continue;
      Array<uint32> map;
      for (size_t k = 0; k < face.vertexIndices.size(); ++k) {
        const uint32 l = static_cast<uint32>(face.vertexIndices[k]);
        map.push_back(l);
        if (k >= face.uvs.size()) continue;
        const Float2 uv = meshUv(face.uvs[k]);
        // A vertex with u < 0 takes this face's UV; a different UV appends a copy and remaps this
        // corner to it; an equal UV keeps the vertex.
        if (mesh.vertices[l].texcoord.x < 0) {
          mesh.vertices[l].texcoord = uv;
        } else if (uv.x != mesh.vertices[l].texcoord.x || uv.y != mesh.vertices[l].texcoord.y) {
          MeshVertex copy = mesh.vertices[l];
          copy.texcoord = uv;
          map[k] = static_cast<uint32>(mesh.vertices.size());
          mesh.vertices.push_back(copy);
        }
      }
      Array<uint32>& group = groups[static_cast<size_t>(face.material)];
      for (const CornerTriangle& t : cut[f]) {
        const uint32 a = map[static_cast<size_t>(t[0])], b = map[static_cast<size_t>(t[1])], c = map[static_cast<size_t>(t[2])];
        group.insert(group.end(), {a, b, c});
        if (reversed(materials, face.material, doubleSided)) group.insert(group.end(), {c, b, a});
      }
    }
  }
  mesh.indices.clear();
  // Groups are concatenated in material order, each base being the count of indices before it.
  for (size_t g = 0; g < groups.size(); ++g) {
    part.indexGroups[g].base = static_cast<int32>(mesh.indices.size());
    part.indexGroups[g].entries = groups[g].size();
    mesh.indices.insert(mesh.indices.end(), groups[g].begin(), groups[g].end());
  }
  // Flat faces without reversed triangles get their normals from the final index list.
  if (!normalsDone) test::referenceNormals(mesh, mesh.indices);
}

}  // namespace vantrel::reference
