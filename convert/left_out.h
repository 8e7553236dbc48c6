// What the conversion of a document leaves out by its rules, counted so that a load can say so.
#pragma once

#include "mqo/document.h"

namespace vantrel {

// Faces that add no triangles for want of a material: no "M(" in a document without
// materials, or a material number beyond them.
struct FacesWithoutMaterial {
  size_t count = 0;
  String firstObject;  // where the first one is, when count > 0
  size_t firstFace = 0;
};

FacesWithoutMaterial countFacesWithoutMaterial(const MqoDocument& document);

}  // namespace vantrel
