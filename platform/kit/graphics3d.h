// 3D state and drawing: camera, lights, ambient light, rasterizer states, lines and mesh subsets.
// Everything is queued for the frame and handed to the backend when System::Update presents.
#pragma once

#include <array>

#include "platform/math.h"
#include "platform/mesh.h"
#include "platform/texture.h"

namespace s3d {

// Left-handed look-at view, perspective projection with aspect = client width / height.
struct Camera {
  Vec3 pos{0, 10, -10};
  Vec3 lookat{0, 0, 0};
  Vec3 up{0, 1, 0};
  double fovDegrees = 60.0;  // vertical
  double nearClip = 0.1;
  friend bool operator==(const Camera&, const Camera&) = default;
};

enum class LightType : uint8 { None, Directional, Point };

struct Light {
  ColorF diffuse{1, 1, 1, 1};
  Vec3 position{0, 0, 0};
  Vec3 direction{0.1, 0.5, -0.9};  // towards the light; not necessarily normalised
  double range = 0.0;
  double attenuation = 0.0;
  double spot = 0.0;
  LightType type = LightType::Directional;
  friend bool operator==(const Light&, const Light&) = default;

  static Light None() { Light l; l.type = LightType::None; return l; }
  static Light Directional(const ColorF& diffuse, const Vec3& direction) {
    Light l;
    l.diffuse = diffuse;
    l.direction = direction;
    return l;
  }
};

inline constexpr size_t kLightSlots = 4;

enum class FillMode : uint8 { Solid, Wireframe };
enum class CullMode : uint8 { None, Front, Back };

struct RasterizerState {
  FillMode fill = FillMode::Solid;
  CullMode cull = CullMode::Back;
  bool antialiasedLine = false;
  int32 depthBias = 0;
  friend bool operator==(const RasterizerState&, const RasterizerState&) = default;

  static constexpr RasterizerState SolidCullBack() { return {FillMode::Solid, CullMode::Back, false, 0}; }
  static constexpr RasterizerState WireframeCullNone() { return {FillMode::Wireframe, CullMode::None, false, 0}; }
  static constexpr RasterizerState SolidCullNoneAntialiased() { return {FillMode::Solid, CullMode::None, true, 0}; }
};

// Camera of all later 3D drawing of the frame (and of the following frames until changed).
Camera GetCamera3D();
void SetCamera3D(const Camera& camera);
// Slots 0 .. kLightSlots - 1; other slots are ignored. At start light 0 is white and
// directional towards (0.1, 0.5, -0.9), the other slots are off.
void SetLight(size_t slot, const Light& light);
Light GetLight(size_t slot);
void SetAmbientLight(const ColorF& color);
ColorF GetAmbientLight();
// The deferred state applies to mesh subsets, the forward state to lines, drawn after the call.
void SetDeferredRasterizerState(const RasterizerState& state);
void SetForwardRasterizerState(const RasterizerState& state);

struct Line3D {
  Vec3 begin, end;
  // Queued through the forward renderer, in that colour at both ends.
  void draw(const Color& color) const;
};

// Queues indexCount indices of the mesh from firstIndex, transformed by world (row vectors),
// with the texture and the diffuse colour, through the deferred renderer. Nothing for an
// empty mesh.
void DrawSubset(const DynamicMesh& mesh, uint32 firstIndex, uint32 indexCount, const Mat4x4& world,
                const DynamicTexture& texture, const ColorF& color);

}  // namespace s3d
