// The state the start scene leaves: window, fonts, camera, light and the four panels.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "app_harness.h"
#include "platform/kit/font.h"
#include "platform/kit/graphics3d.h"
#include "platform/kit/window.h"

namespace vantrel {
namespace {

using testing::AppHarness;

// Checks what the start scene leaves after one harness frame: the window's title, style, drop
// acceptance and 800x600 client rect, the camera and ambient light, three outline font assets, and
// four hidden panels with their widgets and initial states. Later tests start the main scene, then
// drive resizes, drags and the show buttons. They check that panelPosition and KeepTitleBarInside
// place each panel from its measured size and the current client size. A dragged panel keeps its
// place, moved only as far as its title bar needs.
TEST(Startup, WindowFontsCameraAndLight) {
  AppHarness app;
  app.frame();
  EXPECT_EQ(app.backend.windowTitle(), u"Vantrel α5");
  EXPECT_EQ(app.backend.windowStyle(), s3d::WindowType::Sizeable);
  EXPECT_TRUE(app.backend.acceptingDrops());
  EXPECT_EQ(s3d::WindowClientRect(), (s3d::Rect{0, 0, 800, 600}));

  const s3d::Camera camera = s3d::GetCamera3D();
  EXPECT_EQ(camera.pos, (Vec3{0, 25, -80}));
  EXPECT_EQ(camera.lookat, (Vec3{0, 20, 0}));
  EXPECT_EQ(camera.up, (Vec3{0, 1, 0}));
  EXPECT_EQ(s3d::GetAmbientLight(), ColorF(0.5, 0.5, 0.5, 1.0));

  struct FontCase {
    const char16_t* name;
    s3d::int32 size;
    s3d::FontOutlineStyle outline;
  };
  // Sizes 48, 32 and 16 pair with outline widths 3, 2 and 1; Large alone uses coloured fill and
  // outline.
  const FontCase fonts[] = {
      {u"Large", 48, {s3d::Color(25, 25, 112), s3d::Color(245, 245, 245), 3.0}},
      {u"Medium", 32, {s3d::Color(0, 0, 0), s3d::Color(255, 255, 255), 2.0}},
      {u"Small", 16, {s3d::Color(0, 0, 0), s3d::Color(255, 255, 255), 1.0}},
  };
  for (const FontCase& f : fonts) {
    // An empty font here means no asset was registered under that name.
    const s3d::Font font = s3d::FontAsset(f.name);
    ASSERT_FALSE(font.isEmpty());
    EXPECT_EQ(font.spec()->size, f.size);
    EXPECT_EQ(font.spec()->typeface, u"M+ 1p black");
    EXPECT_EQ(font.spec()->style, s3d::FontStyle::Outline);
    EXPECT_EQ(font.spec()->outline, f.outline);
  }
}

TEST(Startup, PanelsAreBuiltHiddenAndPlacedFromTheClientSize) {
  AppHarness app;
  app.frame();
  Data& data = app.data();
  ASSERT_EQ(data.guis.size(), 4u);
  const char16_t* titles[] = {u"設定", u"入力設定", u"プレビュー設定", u"出力設定"};
  for (size_t i = 0; i < 4; ++i) {
    const s3d::GUIPanel& panel = *data.guis[i].panel();
    EXPECT_EQ(panel.title, titles[i]);
    EXPECT_FALSE(panel.shown);
    EXPECT_FALSE(panel.active);
    // The expected position depends on the panel's size, which only the backend's layout can
    // measure.
    const s3d::Size size = app.backend.measurePanel(panel);
    EXPECT_EQ(panel.pos, panelPosition(i, size, {800, 600}));
  }
  const s3d::Size mainSize = app.backend.measurePanel(*data.guis[0].panel());
  // The main panel sits 4 pixels from the bottom-right corner, e.g. x = 800 - width - 4.
  EXPECT_EQ(data.guis[0].panel()->pos, (s3d::Point{800 - mainSize.x - 4, 600 - mainSize.y - 4}));
  EXPECT_EQ(data.guis[1].panel()->pos, (s3d::Point{4, 4}));
  // The flags for panels 0 and 3 are set even though every panel is still hidden at this point.
  EXPECT_EQ(data.panelVisible, (std::array<bool, 4>{true, false, false, true}));
}

TEST(Startup, PlacementRoundsTheCentredPanelTowardsZero) {
  // Centred: (800 - 101) / 2 = 349.5 becomes 349. Output: 800 - 100 - 4 = 696 at the top. Main:
  // the same x, with y = 600 - 50 - 4 = 546.
  EXPECT_EQ(panelPosition(kPreviewPanel, {101, 50}, {800, 600}), (s3d::Point{349, 4}));
  EXPECT_EQ(panelPosition(kOutputPanel, {100, 50}, {800, 600}), (s3d::Point{696, 4}));
  EXPECT_EQ(panelPosition(kMainPanel, {100, 50}, {800, 600}), (s3d::Point{696, 546}));
}

// kind, id, label or items, ends its row; in panel order
struct WidgetRow {
  // Compared with the widget variant's index(), so the numbers follow the order of alternatives in
  // GUIWidget.
  size_t index;
  const char16_t* id;
  Array<String> labels;
  bool endsRow;
};

// Texts and buttons give their single label, check boxes and radio buttons their items, and any
// other kind gives an empty list.
Array<String> labelsOf(const s3d::GUIWidget& w) {
  if (const auto* t = std::get_if<s3d::GUIText>(&w)) return {t->text};
  if (const auto* b = std::get_if<s3d::GUIButton>(&w)) return {b->label};
  if (const auto* c = std::get_if<s3d::GUICheckBox>(&w)) return c->items;
  if (const auto* r = std::get_if<s3d::GUIRadioButton>(&w)) return r->items;
  return {};
}

TEST(Startup, EveryWidgetWithItsIdLabelAndRow) {
  AppHarness app;
  app.frame();
  using s3d::GUIWidget;
  // One list per panel in panel order, checked entry by entry, so a widget added to the layout
  // needs a row at the same position here.
  const Array<Array<WidgetRow>> panels = {
      {{0, u"tx_fps", {u"-"}, false},
       {0, u"", {u"fps"}, false},
       {0, u"", {u"カウンタ"}, false},
       {0, u"tx_counter", {u"-"}, true},
       {1, u"bt_open1", {u"入力設定"}, true},
       {1, u"bt_open2", {u"プレビュー設定"}, true},
       {1, u"bt_open3", {u"出力設定"}, true},
       {5, u"", {}, false},
       {4, u"rb_deci", {u"1倍する", u"0.125倍する", u"0.1倍する"}, true},
       {1, u"bt_open", {u"開く"}, false},
       {1, u"bt_clear", {u"クリア"}, true},
       {5, u"", {}, false},
       {1, u"bt_make", {u"pmd出力"}, true}},
      {{3, u"cb_dblface", {u"両面素材は面追加にする"}, true},
       {5, u"", {}, false},
       {0, u"", {u"面分割"}, true},
       {4, u"rb_cutting", {u"単純(軽い)", u"扇選択", u"射影(重い)"}, true}},
      {{0, u"", {u"周辺照明"}, false},
       {2, u"sl_amb", {}, false},
       {0, u"tx_amb", {u"0.50"}, true},
       {3, u"cb_axis", {u"グリッド表示"}, false},
       {1, u"bt_bgc", {u"背景色"}, true},
       {3, u"cb_wire", {u"ワイヤーフレーム表示"}, false},
       {3, u"cb_rot", {u"回転"}, true}},
      {{3, u"cb_settings", {u"モデル専用設定を反映"}, true}, {3, u"cb_comment", {u"モデル専用コメントを反映"}, true}},
  };
  for (size_t p = 0; p < panels.size(); ++p) {
    const auto& entries = app.panel(p).panel()->entries;
    ASSERT_EQ(entries.size(), panels[p].size()) << "panel " << p;
    for (size_t i = 0; i < entries.size(); ++i) {
      // The trace p * 100 + i names the failing entry; for example, 203 is panel 2, entry 3.
      SCOPED_TRACE(p * 100 + i);
      EXPECT_EQ(entries[i].widget.index(), panels[p][i].index);
      EXPECT_EQ(entries[i].id, panels[p][i].id);
      EXPECT_EQ(labelsOf(entries[i].widget), panels[p][i].labels);
      EXPECT_EQ(entries[i].endsRow, panels[p][i].endsRow);
    }
  }
}

TEST(Startup, InitialWidgetStates) {
  AppHarness app;
  app.frame();
  EXPECT_FALSE(app.panel(kMainPanel).button(u"bt_make").enabled);
  EXPECT_TRUE(app.panel(kMainPanel).button(u"bt_open").enabled);
  // checkedItem counts from zero: rb_deci starts on "0.125倍する" and rb_cutting on "射影(重い)".
  EXPECT_EQ(app.panel(kMainPanel).radioButton(u"rb_deci").checkedItem, 1u);
  EXPECT_EQ(app.panel(kInputPanel).radioButton(u"rb_cutting").checkedItem, 2u);
  EXPECT_FALSE(app.panel(kInputPanel).checkBox(u"cb_dblface").checked(0));
  const s3d::GUISlider& slider = app.panel(kPreviewPanel).slider(u"sl_amb");
  EXPECT_EQ(slider.min, 0.0);
  EXPECT_EQ(slider.max, 100.0);
  // The slider's 50 out of 0..100 matches the "0.50" that tx_amb shows.
  EXPECT_EQ(slider.valueInt(), 50);
  EXPECT_TRUE(app.panel(kPreviewPanel).checkBox(u"cb_axis").checked(0));
  EXPECT_FALSE(app.panel(kPreviewPanel).checkBox(u"cb_wire").checked(0));
  EXPECT_FALSE(app.panel(kPreviewPanel).checkBox(u"cb_rot").checked(0));
  EXPECT_FALSE(app.panel(kOutputPanel).checkBox(u"cb_settings").checked(0));
  EXPECT_FALSE(app.panel(kOutputPanel).checkBox(u"cb_comment").checked(0));
}

// The window manager is told the smallest size the layout needs; whatever sizes the window goes
// through, every panel is at its place for the current one.
TEST(Startup, PanelsFollowTheWindowThroughResizes) {
  AppHarness app;
  app.startMainScene();
  // The minimum is reported as 800x600, yet the backend below still resizes to smaller sizes,
  // which layout must handle.
  EXPECT_EQ(app.backend.minimumWindowSize(), (s3d::Size{800, 600}));
  for (size_t i : {kInputPanel, kPreviewPanel}) app.showPanel(i);
  const s3d::Size sizes[] = {{1024, 768}, {640, 480}, {520, 400}, {1280, 1024}, {800, 600}};
  for (const s3d::Size size : sizes) {
    app.backend.resizeWindow(size.x, size.y);
    app.frames(2);
    for (size_t i = 0; i < kPanelCount; ++i) {
      const s3d::Rect rect = app.panel(i).getRect();
      // Each expected position is recomputed from the panel's own current size and the new client
      // size.
      EXPECT_EQ(rect.x, panelPosition(i, {rect.w, rect.h}, size).x) << i << " at " << size.x;
      EXPECT_EQ(rect.y, panelPosition(i, {rect.w, rect.h}, size).y) << i << " at " << size.x;
    }
  }
  // back at 800 x 600: where they started
  const s3d::Rect main = app.panel(kMainPanel).getRect();
  // Back at 800x600, the main panel's right and bottom edges are again 4 pixels in.
  EXPECT_EQ(main.x + main.w, 800 - 4);
  EXPECT_EQ(main.y + main.h, 600 - 4);
}

// A panel dragged past an edge stops with its title bar inside the window; one dragged inside stays
// where it was put through resizes, moved in only as far as its title bar needs; the others keep
// to their corners.
TEST(Startup, DraggedPanelsKeepTheirTitleBarInsideTheWindow) {
  AppHarness app;
  app.startMainScene();
  s3d::GUI& output = app.panel(kOutputPanel);
  const s3d::Rect size = output.getRect();
  // The expected positions below clamp x into [0, client width - panel width] and y into [0,
  // client height - title height].
  const s3d::int32 title = app.backend.panelTitleHeight();
  const struct {
    s3d::Point to, expected;
  } drags[] = {
      {{900, -50}, {800 - size.w, 0}},       // past the right and top edges
      {{-300, 700}, {0, 600 - title}},       // past the left and bottom edges: the title bar stays
      {{5000, 5000}, {800 - size.w, 600 - title}},
      {{200, 300}, {200, 300}},              // inside: where it was put
  };
  for (const auto& d : drags) {
    app.backend.dragPanel(output, d.to);
    app.frame();
    EXPECT_EQ(output.panel()->pos, d.expected) << d.to.x << ", " << d.to.y;
  }

  // These resizes start from the last drag, which left the output panel at (200, 300).
  const struct {
    s3d::Size client;
    s3d::Point output;
  } resizes[] = {
      {{1024, 768}, {200, 300}},
      {{300, 200}, {std::max(0, std::min(200, 300 - size.w)), 200 - title}},  // only as far as needed
      {{800, 600}, {std::max(0, std::min(200, 300 - size.w)), 200 - title}},  // and not back again
  };
  // At 300x200, x becomes max(0, min(200, 300 - width)) and y becomes 200 - title; growing back to
  // 800x600 does not return it to (200, 300).
  for (const auto& r : resizes) {
    app.backend.resizeWindow(r.client.x, r.client.y);
    app.frames(2);
    EXPECT_EQ(output.panel()->pos, r.output) << "dragged, at " << r.client.x;
    const s3d::Rect main = app.panel(kMainPanel).getRect();
    // An undragged panel is expected at its corner position, put through the same title-bar clamp.
    const s3d::Point corner =
        s3d::KeepTitleBarInside(panelPosition(kMainPanel, {main.w, main.h}, r.client), {main.w, main.h}, title, r.client);
    EXPECT_EQ(main.x, corner.x) << "not dragged, at " << r.client.x;
    EXPECT_EQ(main.y, corner.y) << "not dragged, at " << r.client.x;
  }
}

// A panel its button shows again comes up inside the window, wherever it was left.
TEST(Startup, APanelShownAgainIsInsideTheWindow) {
  AppHarness app;
  app.startMainScene();
  s3d::GUI& preview = app.panel(kPreviewPanel);
  ASSERT_FALSE(preview.panel()->shown);
  // The panel is moved far outside while hidden, and showing it must bring it back in.
  preview.setPos(5000, -5000);
  app.showPanel(kPreviewPanel);
  ASSERT_TRUE(preview.panel()->shown);
  const s3d::Rect rect = preview.getRect();
  // It comes back clamped to the right edge and the top: x = 800 - width, y = 0.
  EXPECT_EQ(rect.x, 800 - rect.w);
  EXPECT_EQ(rect.y, 0);

  // hidden while the window shrinks: shown again inside the smaller window
  app.backend.pushButton(app.panel(kMainPanel), u"bt_open2");
  app.frame();
  ASSERT_FALSE(preview.panel()->shown);
  app.backend.resizeWindow(300, 200);
  app.frames(2);
  app.showPanel(kPreviewPanel);
  const s3d::Rect shown = preview.getRect();
  EXPECT_GE(shown.x, 0);
  // The right bound is max(300, width) because a panel wider than the window cannot fit; it then
  // starts at x 0.
  EXPECT_LE(shown.x + shown.w, std::max(300, shown.w));
  EXPECT_GE(shown.y, 0);
  // The top is at most the client height minus the title bar's height, keeping the title bar
  // inside.
  EXPECT_LE(shown.y, 200 - app.backend.panelTitleHeight());
}

}  // namespace
}  // namespace vantrel
