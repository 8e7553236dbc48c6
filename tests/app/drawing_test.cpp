// What the main scene draws: camera, grid and axes, one subset per material group.
#include <gtest/gtest.h>

#include "app_harness.h"
#include "app/scene_drawing.h"

namespace vantrel {
namespace {

using testing::AppHarness;

// The expected eye lies 50 units from the look-at point (0, 10, 0). Its offset (12.5, 12.941,
// -46.6506) squares to 156.25 + 167.47 + 2176.27, which is about 2500.
TEST(Drawing, DefaultCameraEye) {
  const s3d::Camera camera = orbitCamera(kStartCameraAngles, 50.0);
  EXPECT_NEAR(camera.pos.x, 12.5, 1e-4);
  EXPECT_NEAR(camera.pos.y, 22.9410, 1e-4);
  EXPECT_NEAR(camera.pos.z, -46.6506, 1e-4);
  EXPECT_EQ(camera.lookat, (Vec3{0, 10, 0}));
  EXPECT_EQ(camera.up, (Vec3{0, 1, 0}));
  EXPECT_EQ(camera.fovDegrees, 60.0);
  EXPECT_EQ(camera.nearClip, 0.1);
}

// With no model loaded, the frame holds only lines. There are 42 grid lines, two for each i from
// -10 to 10, followed by the three axes.
TEST(Drawing, GridAndAxesWithoutAModel) {
  AppHarness app;
  app.startMainScene();
  app.frame();
  const auto& frame = app.present();
  EXPECT_EQ(frame.draw.scene.camera, orbitCamera(kStartCameraAngles, 50.0));
  EXPECT_TRUE(frame.draw.meshes.empty());
  ASSERT_EQ(frame.draw.lines.size(), 45u);
  const s3d::Color grey(192, 192, 192, 255);
  // An even k gives a line along z at x = 5i; an odd k gives a line along x at z = 5i. For
  // example, k = 0 gives i = -10, a line from (-50, 0, -50) to (-50, 0, 50). For k = 20 and 21, i
  // = 0, so both lines stop at the origin and leave the positive half to the axes.
  for (size_t k = 0; k < 42; ++k) {
    const s3d::LineDraw& line = frame.draw.lines[k];
    const int i = static_cast<int>(k / 2) - 10;
    const double x = 5.0 * i;
    const double e = i == 0 ? 0.0 : 50.0;
    const Vec3 begin = k % 2 == 0 ? Vec3{x, 0, -50} : Vec3{-50, 0, x};
    const Vec3 end = k % 2 == 0 ? Vec3{x, 0, e} : Vec3{e, 0, x};
    EXPECT_EQ(line.begin, begin) << k;
    EXPECT_EQ(line.end, end) << k;
    EXPECT_EQ(line.color, grey);
    EXPECT_EQ(line.rasterizer, s3d::RasterizerState::SolidCullNoneAntialiased());
  }
  // The x, y and z axes each run 50 units from the origin, in red, green (128) and blue.
  const struct {
    Vec3 end;
    s3d::Color color;
  } axes[] = {{{50, 0, 0}, {255, 0, 0, 255}}, {{0, 50, 0}, {0, 128, 0, 255}}, {{0, 0, 50}, {0, 0, 255, 255}}};
  for (size_t a = 0; a < 3; ++a) {
    EXPECT_EQ(frame.draw.lines[42 + a].begin, (Vec3{0, 0, 0}));
    EXPECT_EQ(frame.draw.lines[42 + a].end, axes[a].end);
    EXPECT_EQ(frame.draw.lines[42 + a].color, axes[a].color);
  }

  // The preview panel must be shown for its check box to report. Unticking cb_axis removes the
  // grid along with the axes.
  app.showPanel(kPreviewPanel);
  app.backend.tickCheckBox(app.panel(kPreviewPanel), u"cb_axis");
  app.frame();
  EXPECT_TRUE(app.present().draw.lines.empty());
}

// Empty index groups and parts without a mesh produce no draw. Every other group becomes a subset
// of its part's mesh, with the texture of the group's material.
TEST(Drawing, OneSubsetPerNonEmptyGroupInMaterialOrder) {
  AppHarness app;
  app.startMainScene();
  app.mainScene().loadModel(testing::fixture("two_lights.mqo"));
  app.frame();
  const auto& frame = app.present();
  const ConvertedModel& model = app.data().models.at(0);
  ASSERT_EQ(model.materials.size(), 3u);
  // body: groups of red (2 triangles), unused (none) and blue (1); arm: blue; empty: no mesh
  ASSERT_EQ(frame.draw.meshes.size(), 3u);
  const auto& body = model.parts[0].indexGroups;
  EXPECT_EQ(frame.draw.meshes[0].mesh, model.meshes[0]);
  EXPECT_EQ(frame.draw.meshes[0].firstIndex, 0u);
  EXPECT_EQ(frame.draw.meshes[0].indexCount, 6u);
  EXPECT_EQ(frame.draw.meshes[0].texture, model.textures[0]);
  EXPECT_EQ(frame.draw.meshes[1].firstIndex, static_cast<uint32>(body[2].base));
  EXPECT_EQ(frame.draw.meshes[1].indexCount, 3u);
  EXPECT_EQ(frame.draw.meshes[1].texture, model.textures[2]);
  EXPECT_EQ(frame.draw.meshes[2].mesh, model.meshes[1]);
  // Each draw is opaque and uses the identity world matrix, since rotation is off.
  for (const s3d::MeshDraw& d : frame.draw.meshes) {
    EXPECT_EQ(d.color.a, 1.0);
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(d.world.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);
    }
  }
  EXPECT_EQ(frame.draw.meshes[0].color, previewColor(model.materials[0]));
  EXPECT_EQ(frame.draw.meshes[1].color, previewColor(model.materials[2]));
}

// The expected channels match adding ambient, diffuse and emission in that order, then clamping.
// Red is 0.6 + 0.8 + 0 = 1.4, clamped to 1. Green is -0.5 + 0.2 + 0.1 = -0.2, clamped to 0. Blue
// 0.1 + 0.2 + 0.3 sums in double to 0.6000000000000001. Alpha is 1 even though diffuse alpha is
// 0.5.
TEST(Drawing, PreviewColourIsClampedWithOpaqueAlpha) {
  ModelMaterial m;
  m.ambient = {0.6, -0.5, 0.1, 1};
  m.diffuse = {0.8, 0.2, 0.2, 0.5};
  m.emission = {0.0, 0.1, 0.3, 1};
  EXPECT_EQ(previewColor(m), ColorF(1.0, 0.0, 0.6000000000000001, 1.0));
}

// Only one model is loaded, so modelIndex 1 is out of range, and that preview is skipped rather
// than drawn.
TEST(Drawing, APreviewWithoutAValidModelIndexIsNotDrawn) {
  AppHarness app;
  app.startMainScene();
  app.mainScene().loadModel(testing::fixture("no_lights.mqo"));
  app.data().previews[0].modelIndex = 1;
  app.frame();
  EXPECT_TRUE(app.present().draw.meshes.empty());
}

}  // namespace
}  // namespace vantrel
