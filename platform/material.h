// s3d::Material: the renderer's material record; the program uses only these fields.
#pragma once

#include "platform/math.h"
#include "platform/string.h"

namespace s3d {

struct Material {
  ColorF ambient{0, 0, 0, 1};
  ColorF diffuse{1, 1, 1, 1};
  ColorF specular{0, 0, 0, 1};
  ColorF emission{0, 0, 0, 1};
  float shininess = 0.0f;
  String name;
  String texture;
  String bump;
};

}  // namespace s3d
