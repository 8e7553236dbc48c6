/*
 * Counts, for the load's warnings, the faces that add no triangles for want of a material or for a
 * vertex number out of range, each with where the first such face is, and tells whether a
 * converted model holds any triangle.
 */
#include "convert/left_out.h"

#include "convert/cut_polygon.h"
#include "convert/part_mesh.h"

namespace vantrel {
namespace {

template <class LeftOut>
LeftOutFaces countFaces(const MqoDocument& document, const LeftOut& leftOut) {
  LeftOutFaces result;
  for (const MqoObject& object : document.objects) {
    for (size_t f = 0; f < object.faces.size(); ++f) {
      if (!leftOut(object, object.faces[f])) continue;
      // Post-increment: only the first match, in object then face order, sets the position;
      // firstFace is the index within that object.
      if (result.count++ == 0) {
        result.firstObject = object.name;
        result.firstFace = f;
      }
    }
  }
  return result;
}

}  // namespace

LeftOutFaces countFacesWithoutMaterial(const MqoDocument& document) {
  const size_t materials = document.materials.size();
  return countFaces(document,
                    [materials](const MqoObject&, const MqoFace& face) { return !hasMaterial(face.material, materials); });
}

LeftOutFaces countFacesWithVertexOutOfRange(const MqoDocument& document) {
  return countFaces(document, [](const MqoObject& object, const MqoFace& face) {
    return !cornersInRange(face.vertexIndices, object.vertices.size());
  });
}

bool hasTriangles(const ConvertedModel& model) {
  for (const ModelPart& part : model.parts)
    for (const IndexGroup& group : part.indexGroups)
      if (group.count() > 0) return true;
  return false;
}

}  // namespace vantrel
