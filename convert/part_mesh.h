// The mesh of one part: vertices, normals and texture coordinates, triangles by material.
#pragma once

#include "convert/converted_model.h"
#include "mqo/document.h"

namespace vantrel {

// The mirroring in z applied to every position leaving the MQO world (0 becomes -0).
inline Vec3 flipZ(const Vec3& v) { return {v.x, v.y, -v.z}; }

// Only a face whose material number names one of the document's materials adds triangles.
inline bool hasMaterial(int32 material, size_t materialCount) {
  return material >= 0 && static_cast<size_t>(material) < materialCount;
}

// Fills part.indexGroups (one per material) and part.meshData from the object's faces,
// cut in the given mode. Flat when object.shading is 0, smooth otherwise. Faces with an
// invalid material, fewer than 3 corners or a vertex number outside the object's vertices
// add no triangles; the last kind also gives smooth normals no weight. The object is
// left as it is.
void buildPartMesh(ModelPart& part, const MqoObject& object, const Array<MqoMaterial>& materials,
                   int32 cutMode, bool doubleSided, double scale);

}  // namespace vantrel
