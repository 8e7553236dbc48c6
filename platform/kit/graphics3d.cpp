/*
 * Camera, lights and ambient light are written straight into the scene of the frame being built
 * and read back from there. Each draw call copies the rasterizer state current at that moment into
 * its queued entry.
 */
#include "platform/kit/graphics3d.h"

#include "platform/kit/kit_state.h"

namespace s3d {

Camera GetCamera3D() { return detail::Kit().frame.scene.camera; }
void SetCamera3D(const Camera& camera) { detail::Kit().frame.scene.camera = camera; }

void SetLight(size_t slot, const Light& light) {
  // A slot at or beyond kLightSlots changes nothing, and reading one gives Light::None().
  if (slot < kLightSlots) detail::Kit().frame.scene.lights[slot] = light;
}

Light GetLight(size_t slot) { return slot < kLightSlots ? detail::Kit().frame.scene.lights[slot] : Light::None(); }

void SetAmbientLight(const ColorF& color) { detail::Kit().frame.scene.ambient = color; }
ColorF GetAmbientLight() { return detail::Kit().frame.scene.ambient; }

// Both states live in the kit rather than in the frame's scene, and they are read only when a draw
// is queued.
void SetDeferredRasterizerState(const RasterizerState& state) { detail::Kit().deferredRasterizer = state; }
void SetForwardRasterizerState(const RasterizerState& state) { detail::Kit().forwardRasterizer = state; }

void Line3D::draw(const Color& color) const {
  detail::KitState& kit = detail::Kit();
  kit.frame.lines.push_back(LineDraw{begin, end, color, kit.forwardRasterizer});
}

void DrawSubset(const DynamicMesh& mesh, uint32 firstIndex, uint32 indexCount, const Mat4x4& world,
                const DynamicTexture& texture, const ColorF& color) {
  if (mesh.isEmpty()) return;
  detail::KitState& kit = detail::Kit();
  kit.frame.meshes.push_back(MeshDraw{mesh, firstIndex, indexCount, world, texture, color, kit.deferredRasterizer});
}

}  // namespace s3d
