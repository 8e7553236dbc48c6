#include "convert/left_out.h"

#include "convert/part_mesh.h"

namespace vantrel {

FacesWithoutMaterial countFacesWithoutMaterial(const MqoDocument& document) {
  FacesWithoutMaterial result;
  const size_t materials = document.materials.size();
  for (const MqoObject& object : document.objects) {
    for (size_t f = 0; f < object.faces.size(); ++f) {
      if (hasMaterial(object.faces[f].material, materials)) continue;
      if (result.count++ == 0) {
        result.firstObject = object.name;
        result.firstFace = f;
      }
    }
  }
  return result;
}

}  // namespace vantrel
