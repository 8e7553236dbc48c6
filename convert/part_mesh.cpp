#include "convert/part_mesh.h"

#include "convert/cut_polygon.h"
#include "platform/memory.h"

namespace vantrel {
namespace {

using s3d::Float2;
using s3d::Float3;
using s3d::MeshVertex;

constexpr Float2 kMissingUv{-0.5f, -0.5f};

Float3 meshPosition(const Vec3& v, double scale) { return s3d::ToFloat3(flipZ(v) * scale); }

Float2 meshUv(const Vec2& uv) { return {static_cast<float>(uv.x), static_cast<float>(uv.y)}; }

// All triangles of an object, face after face: face f owns [starts[f], starts[f + 1]).
struct CutFaces {
  Array<CornerTriangle> triangles;
  Array<size_t> starts;
};

CutFaces cutFaces(const MqoObject& object, int32 mode) {
  CutFaces cut;
  CutBuffers buffers;
  s3d::ReserveLarge(cut.starts, object.faces.size() + 1);
  s3d::ReserveLarge(cut.triangles, object.faces.size() * 2);
  for (const MqoFace& face : object.faces) {
    cut.starts.push_back(cut.triangles.size());
    cutCorners(object.vertices, face.vertexIndices, mode, buffers, cut.triangles);
  }
  cut.starts.push_back(cut.triangles.size());
  return cut;
}

struct FaceRules {
  const Array<MqoMaterial>& materials;
  bool doubleSided;

  bool validMaterial(int32 m) const { return hasMaterial(m, materials.size()); }
  bool reversed(int32 m) const { return doubleSided && materials[static_cast<size_t>(m)].dbls != 0; }
};

// Reserves each group's index list for the triangles it will get.
void reserveGroups(Array<IndexGroup>& groups, const MqoObject& object, const CutFaces& cut,
                   const FaceRules& rules) {
  Array<size_t> counts(groups.size(), 0);
  for (size_t f = 0; f < object.faces.size(); ++f) {
    const int32 m = object.faces[f].material;
    if (!rules.validMaterial(m)) continue;
    const size_t triangles = cut.starts[f + 1] - cut.starts[f];
    counts[static_cast<size_t>(m)] += triangles * (rules.reversed(m) ? 6 : 3);
  }
  for (size_t g = 0; g < groups.size(); ++g) s3d::ReserveLarge(groups[g].indices, counts[g]);
}

// Three vertices of its own per triangle. The reversed triangles of double-sided faces
// share the front triangle's vertices, so they are left out of the normals, which are then
// computed here; false when the normals are still to be computed from the final index list.
bool buildFlat(ModelPart& part, const MqoObject& object, const CutFaces& cut, const FaceRules& rules,
               double scale) {
  Array<MeshVertex>& vertices = part.meshData.vertices;
  s3d::ReserveLarge(vertices, cut.triangles.size() * 3);
  Array<uint32> front;
  bool anyReversed = false;
  for (size_t f = 0; f < object.faces.size(); ++f) {
    const MqoFace& face = object.faces[f];
    if (!rules.validMaterial(face.material)) continue;
    Array<uint32>& group = part.indexGroups[static_cast<size_t>(face.material)].indices;
    const bool reversed = rules.reversed(face.material);
    anyReversed = anyReversed || reversed;
    for (size_t t = cut.starts[f]; t < cut.starts[f + 1]; ++t) {
      const uint32 j = static_cast<uint32>(vertices.size());
      group.insert(group.end(), {j, j + 1, j + 2});
      if (reversed) group.insert(group.end(), {j + 2, j + 1, j});
      if (rules.doubleSided) front.insert(front.end(), {j, j + 1, j + 2});
      for (int32 corner : cut.triangles[t]) {
        const size_t k = static_cast<size_t>(corner);
        const Vec3& p = object.vertices[static_cast<size_t>(face.vertexIndices[k])];
        vertices.push_back({meshPosition(p, scale), {0, 0, 0}, k < face.uvs.size() ? meshUv(face.uvs[k]) : kMissingUv});
      }
    }
  }
  if (!anyReversed) return false;
  part.meshData.computeNormals(front);
  return true;
}

// One mesh vertex per MQO vertex, split where faces give a vertex different texture
// coordinates; the normals come from every face before the splitting.
void buildSmooth(ModelPart& part, const MqoObject& object, const CutFaces& cut, const FaceRules& rules,
                 double scale) {
  s3d::MeshData& mesh = part.meshData;
  s3d::ReserveLarge(mesh.vertices, object.vertices.size());
  for (const Vec3& v : object.vertices) mesh.vertices.push_back({meshPosition(v, scale), {0, 0, 0}, kMissingUv});

  s3d::ReserveLarge(mesh.indices, cut.triangles.size() * 3);
  for (size_t f = 0; f < object.faces.size(); ++f) {
    const auto& corners = object.faces[f].vertexIndices;
    for (size_t t = cut.starts[f]; t < cut.starts[f + 1]; ++t) {
      for (int32 k : cut.triangles[t]) mesh.indices.push_back(static_cast<uint32>(corners[static_cast<size_t>(k)]));
    }
  }
  mesh.computeNormals();

  Array<uint32> map;
  for (size_t f = 0; f < object.faces.size(); ++f) {
    const MqoFace& face = object.faces[f];
    // no triangles: fewer than 3 corners or a vertex number out of range
    if (!rules.validMaterial(face.material) || cut.starts[f] == cut.starts[f + 1]) continue;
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
        MeshVertex copy = vertex;
        copy.texcoord = uv;
        map[k] = static_cast<uint32>(mesh.vertices.size());
        mesh.vertices.push_back(copy);
      }
    }
    Array<uint32>& group = part.indexGroups[static_cast<size_t>(face.material)].indices;
    const bool reversed = rules.reversed(face.material);
    for (size_t t = cut.starts[f]; t < cut.starts[f + 1]; ++t) {
      const CornerTriangle& c = cut.triangles[t];
      const uint32 a = map[static_cast<size_t>(c[0])], b = map[static_cast<size_t>(c[1])],
                   d = map[static_cast<size_t>(c[2])];
      group.insert(group.end(), {a, b, d});
      if (reversed) group.insert(group.end(), {d, b, a});
    }
  }
}

}  // namespace

void buildPartMesh(ModelPart& part, const MqoObject& object, const Array<MqoMaterial>& materials,
                   int32 cutMode, bool doubleSided, double scale) {
  part.indexGroups.assign(materials.size(), IndexGroup());
  part.meshData = s3d::MeshData();
  const CutFaces cut = cutFaces(object, cutMode);
  const FaceRules rules{materials, doubleSided};
  reserveGroups(part.indexGroups, object, cut, rules);

  bool normalsDone = true;
  if (object.shading == 0) {
    normalsDone = buildFlat(part, object, cut, rules, scale);
  } else {
    buildSmooth(part, object, cut, rules, scale);
  }

  s3d::MeshData& mesh = part.meshData;
  size_t total = 0;
  for (const IndexGroup& g : part.indexGroups) total += g.indices.size();
  mesh.indices.clear();
  s3d::ReserveLarge(mesh.indices, total);
  for (IndexGroup& g : part.indexGroups) {
    g.base = static_cast<int32>(mesh.indices.size());
    mesh.indices.insert(mesh.indices.end(), g.indices.begin(), g.indices.end());
  }
  if (!normalsDone) mesh.computeNormals();
}

}  // namespace vantrel
