/*
 * Draws the main scene. The camera orbits using Data's angles and distance, the grid and axes
 * appear when "cb_axis" is checked, and then each preview whose modelIndex names a held model is
 * drawn. Each part's mesh is drawn one subset per material, using the node's matrix, that
 * material's texture when there is one, and a colour summed from its ambient, diffuse and
 * emission.
 */
#include <algorithm>
#include <cmath>

#include "app/main_scene.h"
#include "app/scene_drawing.h"

namespace vantrel {
namespace {

constexpr s3d::Color kGridColor{192, 192, 192, 255};

double clamp01(double c) { return std::min(1.0, std::max(0.0, c)); }

void drawModel(const ConvertedModel& model, const PreviewModel& preview) {
  // Meshes pair with nodes by index, and the shorter of the two arrays limits the loop.
  for (size_t i = 0; i < preview.nodes.size() && i < model.meshes.size(); ++i) {
    const s3d::DynamicMesh& mesh = model.meshes[i];
    if (mesh.isEmpty()) continue;
    const ModelNode& node = preview.nodes[i];
    const s3d::Mat4x4 world = nodeMatrix(node);
    for (size_t j = 0; j < model.materials.size() && j < node.indexGroups.size(); ++j) {
      const IndexGroup& group = node.indexGroups[j];
      if (group.count() == 0) continue;
      // Materials past the end of textures are drawn with a default-constructed texture.
      const s3d::DynamicTexture texture = j < model.textures.size() ? model.textures[j] : s3d::DynamicTexture();
      s3d::DrawSubset(mesh, static_cast<uint32>(group.base), static_cast<uint32>(group.count()), world, texture,
                      previewColor(model.materials[j]));
    }
  }
}

}  // namespace

s3d::Camera orbitCamera(const Vec3& angles, double distance) {
  const double pitch = angles.x;
  const double yaw = angles.y;
  s3d::Camera camera;
  // Example: pitch 0, yaw 0 and distance 50 put the camera at (50, 10, 0), looking along -x at the
  // target.
  camera.pos = {distance * std::cos(pitch) * std::cos(yaw), distance * std::sin(pitch) + 10,
                distance * std::cos(pitch) * std::sin(yaw)};
  camera.lookat = {0, 10, 0};
  camera.up = {0, 1, 0};
  camera.fovDegrees = 60.0;
  camera.nearClip = 0.1;
  return camera;
}

ColorF previewColor(const ModelMaterial& material) {
  const ColorF& a = material.ambient;
  const ColorF& d = material.diffuse;
  const ColorF& e = material.emission;
  // Example: ambient r 0.4, diffuse r 0.8 and emission r 0 give r 1.0 after the clamp.
  return {clamp01(a.r + d.r + e.r), clamp01(a.g + d.g + e.g), clamp01(a.b + d.b + e.b), 1.0};
}

void drawGrid() {
  s3d::SetForwardRasterizerState(s3d::RasterizerState::SolidCullNoneAntialiased());
  // This draws 21 lines in each direction, 5 units apart, spanning -50 to 50 on the ground plane y
  // 0.
  for (int i = -10; i <= 10; ++i) {
    const double x = 5.0 * i;
    const double e = i == 0 ? 0.0 : 50.0;  // the axes take over the positive halves
    s3d::Line3D{{x, 0, -50}, {x, 0, e}}.draw(kGridColor);
    s3d::Line3D{{-50, 0, x}, {e, 0, x}}.draw(kGridColor);
  }
  s3d::Line3D{{0, 0, 0}, {50, 0, 0}}.draw(s3d::Color(255, 0, 0, 255));
  s3d::Line3D{{0, 0, 0}, {0, 50, 0}}.draw(s3d::Color(0, 128, 0, 255));
  s3d::Line3D{{0, 0, 0}, {0, 0, 50}}.draw(s3d::Color(0, 0, 255, 255));
}

void MainScene::draw() const {
  const Data& d = *data;
  s3d::SetCamera3D(orbitCamera(d.cameraAngles, d.cameraDistance));
  if (data->guis[kPreviewPanel].checkBox(u"cb_axis").checked(0)) drawGrid();
  for (const PreviewModel& preview : d.previews) {
    // The index is checked against models, so a preview whose index is past the end is skipped
    // rather than read.
    if (preview.modelIndex && *preview.modelIndex < d.models.size()) drawModel(d.models[*preview.modelIndex], preview);
  }
}

}  // namespace vantrel
