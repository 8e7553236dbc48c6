/*
 * Sets up the program once at start: it registers three outlined font assets, sizes and titles the
 * window, places the 3D camera and builds the four option panels into data.guis, then hands over
 * to the scene registered as MainScene at its first update. Each panel is placed by its index in
 * data.guis, so the order in which init stores them fixes where each one sits. placePanels later
 * puts the panels back at those spots for a new client size and leaves any panel the user has
 * dragged where it is.
 */
#include "app/startup.h"

#include "app/scene_manager.h"
#include "platform/kit/graphics3d.h"
#include "platform/kit/window.h"

namespace vantrel {
namespace {

using s3d::Color;
using s3d::GUI;
using s3d::GUIButton;
using s3d::GUICheckBox;
using s3d::GUIHorizontalLine;
using s3d::GUIRadioButton;
using s3d::GUISlider;
using s3d::GUIText;

constexpr char16_t kTypeface[] = u"M+ 1p black";

struct FontAssetSpec {
  const char16_t* name;
  s3d::int32 size;
  s3d::FontOutlineStyle outline;
};

const FontAssetSpec kFonts[] = {
    {u"Large", 48, {Color(25, 25, 112), Color(245, 245, 245), 3.0}},
    {u"Medium", 32, {Color(0, 0, 0), Color(255, 255, 255), 2.0}},
    {u"Small", 16, {Color(0, 0, 0), Color(255, 255, 255), 1.0}},
};

GUI makePanel(const String& title) {
  GUI gui;
  gui.setTitle(title);
  return gui;
}

s3d::Size clientSize() { return {s3d::WindowWidth(), s3d::WindowHeight()}; }

void place(GUI& gui, size_t index, s3d::Size client) {
  const s3d::Rect rect = gui.getRect();
  gui.setPos(panelPosition(index, {rect.w, rect.h}, client));
}

// The index is read before the push, so it is the panel's own index in data.guis; panels are
// stored hidden, and panelsPlacedFor records the client size the layout was worked out for.
void placeAndStore(Data& data, GUI gui) {
  place(gui, data.guis.size(), clientSize());
  gui.hide();
  data.guis.push_back(std::move(gui));
  data.panelsPlacedFor = clientSize();
}

}  // namespace

GUI makeMainPanel() {
  GUI gui = makePanel(u"設定");
  gui.add(u"tx_fps", GUIText::Create(u"-"));
  gui.add(GUIText::Create(u"fps"));
  gui.add(GUIText::Create(u"カウンタ"));
  gui.addln(u"tx_counter", GUIText::Create(u"-"));
  gui.addln(u"bt_open1", GUIButton::Create(u"入力設定"));
  gui.addln(u"bt_open2", GUIButton::Create(u"プレビュー設定"));
  gui.addln(u"bt_open3", GUIButton::Create(u"出力設定"));
  gui.add(GUIHorizontalLine::Create(1));
  gui.addln(u"rb_deci", GUIRadioButton::Create({u"1倍する", u"0.125倍する", u"0.1倍する"}, 1u));
  gui.add(u"bt_open", GUIButton::Create(u"開く"));
  gui.addln(u"bt_clear", GUIButton::Create(u"クリア"));
  gui.add(GUIHorizontalLine::Create(1));
  gui.addln(u"bt_make", GUIButton::Create(u"pmd出力"));
  return gui;
}

GUI makeInputPanel() {
  GUI gui = makePanel(u"入力設定");
  gui.addln(u"cb_dblface", GUICheckBox::Create({u"両面素材は面追加にする"}));
  gui.add(GUIHorizontalLine::Create(1));
  gui.addln(GUIText::Create(u"面分割"));
  gui.addln(u"rb_cutting", GUIRadioButton::Create({u"単純(軽い)", u"扇選択", u"射影(重い)"}, 2u));
  return gui;
}

GUI makePreviewPanel() {
  GUI gui = makePanel(u"プレビュー設定");
  gui.add(GUIText::Create(u"周辺照明"));
  gui.add(u"sl_amb", GUISlider::Create(0, 100, 50));
  gui.addln(u"tx_amb", GUIText::Create(u"0.50"));
  // The slider starts at 50 on its 0 to 100 range and the text reads 0.50, so the light is set to
  // 0.5 here to agree with both before the user moves the slider.
  s3d::SetAmbientLight(ColorF(0.5));
  gui.add(u"cb_axis", GUICheckBox::Create({u"グリッド表示"}, {0}));
  gui.addln(u"bt_bgc", GUIButton::Create(u"背景色"));
  gui.add(u"cb_wire", GUICheckBox::Create({u"ワイヤーフレーム表示"}));
  gui.addln(u"cb_rot", GUICheckBox::Create({u"回転"}));
  return gui;
}

GUI makeOutputPanel() {
  GUI gui = makePanel(u"出力設定");
  gui.addln(u"cb_settings", GUICheckBox::Create({u"モデル専用設定を反映"}));
  gui.addln(u"cb_comment", GUICheckBox::Create({u"モデル専用コメントを反映"}));
  return gui;
}

// Panels keep a 4-pixel margin from the window edges: main goes bottom right, input top left,
// preview top centre and any other index top right. For an 800 x 600 client and a 200 x 150 panel,
// main lands at (596, 446) and preview at (300, 4).
s3d::Point panelPosition(size_t index, s3d::Size panel, s3d::Size client) {
  switch (index) {
    case kMainPanel: return {client.x - panel.x - 4, client.y - panel.y - 4};
    case kInputPanel: return {4, 4};
    case kPreviewPanel: return {(client.x - panel.x) / 2, 4};
    default: return {client.x - panel.x - 4, 4};
  }
}

void placePanels(Data& data) {
  const s3d::Size client = clientSize();
  for (size_t i = 0; i < data.guis.size(); ++i) {
    GUI& gui = data.guis[i];
    // A dragged panel keeps its spot, but its title bar is still pulled back inside a window that
    // has shrunk.
    if (!gui.panel()->dragged) place(gui, i, client);
    gui.keepTitleBarInside();
  }
  data.panelsPlacedFor = client;
}

s3d::DrawableString makeWaitText(const s3d::Font& font) { return font(u"Please wait a minutes..."); }

void Startup::init() {
  for (const FontAssetSpec& font : kFonts) {
    s3d::RegisterFontAsset(font.name, font.size, kTypeface, s3d::FontStyle::Outline);
  }
  // Outline styles are set in a second pass, after every asset has been registered.
  for (const FontAssetSpec& font : kFonts) s3d::FontAsset(font.name).setOutlineStyle(font.outline);

  s3d::SetWindowTitle(u"Vantrel α5");
  s3d::SetWindowStyle(s3d::WindowType::Sizeable);
  s3d::AcceptDroppedFiles(true);
  s3d::ResizeWindow(800, 600);
  s3d::SetWindowMinimumSize(kMinimumClientSize.x, kMinimumClientSize.y);

  s3d::Camera camera = s3d::GetCamera3D();
  camera.pos = {0, 25, -80};
  camera.lookat = {0, 20, 0};
  s3d::SetCamera3D(camera);

  // The order of these four calls gives the panels their indices 0 to 3, which both panelPosition
  // and the flags in panelVisible go by.
  placeAndStore(*data, makeMainPanel());
  data->setMakeEnabled(false);
  placeAndStore(*data, makeInputPanel());
  placeAndStore(*data, makePreviewPanel());
  placeAndStore(*data, makeOutputPanel());
  // Only the main and output panels show at start.
  data->panelVisible = {true, false, false, true};
}

void Startup::update() { manager->changeScene(u"MainScene"); }

void Startup::draw() const { makeWaitText(s3d::FontAsset(u"Medium")).drawCenter(100, Color(255, 255, 255, 255)); }

}  // namespace vantrel
