// What one frame draws, in the order a backend must render it: the 3D scene (meshes through
// the deferred renderer, then lines through the forward one), then the 2D overlay (texts and
// rectangles in the order queued), then the shown panels in creation order, then what the
// effects drew (popups must stay readable over the panels).
#pragma once

#include <variant>

#include "platform/kit/font.h"
#include "platform/kit/graphics3d.h"
#include "platform/kit/shape2d.h"

namespace s3d {

struct MeshDraw {
  DynamicMesh mesh;
  uint32 firstIndex = 0;
  uint32 indexCount = 0;
  Mat4x4 world;
  DynamicTexture texture;
  ColorF color;
  RasterizerState rasterizer;  // the deferred state in effect when queued
};

struct LineDraw {
  Vec3 begin, end;
  Color color;
  RasterizerState rasterizer;  // the forward state in effect when queued
};

struct TextDraw {
  FontSpec font;
  String text;
  double centerX = 0.0;  // horizontal centre of the text in client pixels
  double top = 0.0;
  double lineSpacing = 1.0;
  Color color;
};

struct RectDraw {
  Rect rect;
  Color color;
};

using OverlayDraw = std::variant<TextDraw, RectDraw>;

// 3D state as it stands when the frame is presented.
struct SceneState {
  Camera camera;
  std::array<Light, kLightSlots> lights{Light{}, Light::None(), Light::None(), Light::None()};
  ColorF ambient{0.2, 0.2, 0.2, 1.0};
  Color background{11, 22, 33, 255};
};

struct FrameDraw {
  SceneState scene;
  Array<MeshDraw> meshes;
  Array<LineDraw> lines;
  Array<OverlayDraw> overlay;
  Array<OverlayDraw> abovePanels;  // queued from inside Effect::update
};

}  // namespace s3d
