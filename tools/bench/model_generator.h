// A large MQO model for the bench: several objects and materials, quads and triangles with UVs.
#pragma once

#include <cstddef>
#include <string>

namespace vantrel::bench {

struct GeneratedModel {
  std::size_t bytes = 0;
  std::size_t faces = 0;
};

// Writes the model to path; false when the file cannot be written.
bool writeModel(const std::string& path, std::size_t faces, GeneratedModel& info);

// One object of faces flower-shaped outlines of corners corners each, every corner a vertex of
// its own: many reflex corners and a slight fold out of the plane, the cutter's hard case.
bool writeFlowerModel(const std::string& path, std::size_t faces, std::size_t corners, GeneratedModel& info);

// One object of three vertices and lines "3 V(0 1 2)" faces times: the most records per byte
// of file, the shape whose memory grows fastest with the file.
bool writeShortFaceModel(const std::string& path, std::size_t faces, GeneratedModel& info);

}  // namespace vantrel::bench
