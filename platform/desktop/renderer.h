// The 3D renderer of the desktop backend, on OpenGL 3.3 core.
//
// Supported:
//  [x] camera: left-handed look-at view, perspective projection (vertical field of view in degrees,
//      near clip, no far clip), aspect from the drawable size
//  [x] depth test; background colour; directional light 0 and the ambient light
//  [x] rasterizer states: solid / wireframe fill, no / front / back culling, antialiased lines
//      (the state queued with each mesh or line)
//  [x] antialiased 3D lines, drawn after the frame's meshes
//  [x] mesh subsets: a range of a mesh's indices with a world matrix (row vectors), a texture and a
//      diffuse colour, lit by light 0 and the ambient light
//  [x] CPU-side textures and meshes uploaded on first use; their GL objects go with the last handle
//      (deletes are queued and run on the main thread), and everything left goes before the context;
//      a texture's CPU-side pixels are dropped once uploaded
//  [x] trilinear mipmaps, except on a software renderer (llvmpipe), where textures are filtered
//      linearly without them
#pragma once

#include <memory>

#include "platform/kit/draw_list.h"

namespace s3d::desktop {

// True for the GL_RENDERER strings of Mesa's software renderers.
bool IsSoftwareRenderer(const char* renderer);

// Row-vector matrices (p * M) as DirectXMath builds them.
Mat4x4 LookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);
// Infinite far plane; depth 0 at the near clip, 1 at infinity.
Mat4x4 PerspectiveFovLH(double fovYRadians, double aspect, double nearClip);

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Needs the GL context current; false when the shaders do not build.
  bool init();
  // Frees every GL object the renderer made, while the context still lives.
  void shutdown();

  // Clears to the background colour, then draws the frame's meshes and lines; leaves GL as the
  // GUI renderer expects it (fill, no depth test).
  void drawScene(const FrameDraw& frame, int32 drawableWidth, int32 drawableHeight);

  // GL objects alive, for leak checks.
  size_t liveObjects() const;

  struct Objects;

 private:
  void drawMeshes(const FrameDraw& frame, const Mat4x4& viewProjection);
  void drawLines(const FrameDraw& frame, const Mat4x4& viewProjection);
  void applyRasterizer(const RasterizerState& state);
  uint32 textureFor(const DynamicTexture& texture);

  std::shared_ptr<Objects> objects_;
};

}  // namespace s3d::desktop
