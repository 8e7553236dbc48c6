// What the conversion of a document leaves out by its rules, counted so that a load can say so.
#pragma once

#include "convert/converted_model.h"
#include "mqo/document.h"

namespace vantrel {

// Faces of one kind that add no triangles.
struct LeftOutFaces {
  size_t count = 0;
  String firstObject;  // where the first one is, when count > 0
  size_t firstFace = 0;
};

// For want of a material: no "M(" in a document without materials, or a material number
// beyond them.
LeftOutFaces countFacesWithoutMaterial(const MqoDocument& document);

// Naming a vertex number outside their object's vertex list ("V(0 3 2 99)", "V(4 5 6 -1)").
LeftOutFaces countFacesWithVertexOutOfRange(const MqoDocument& document);

// False when no part of the model has a triangle: the PMD would draw nothing.
bool hasTriangles(const ConvertedModel& model);

}  // namespace vantrel
