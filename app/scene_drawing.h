// The main scene's drawing: the orbit camera, the grid and the colours of the preview.
#pragma once

#include "convert/converted_model.h"
#include "platform/kit/graphics3d.h"

namespace vantrel {

// The orbit camera for pitch angles.x, yaw angles.y at distance around (0, 10, 0).
s3d::Camera orbitCamera(const Vec3& angles, double distance);
// min(1, max(0, ambient + diffuse + emission)) per channel, alpha 1.
ColorF previewColor(const ModelMaterial& material);
void drawGrid();

}  // namespace vantrel
