#include "app/main_scene.h"
#include "app/main_scene_actions.h"

#include <algorithm>
#include <cstdio>

#include "app/message.h"
#include "app/startup.h"
#include "platform/file_system.h"
#include "platform/kit/dialog.h"
#include "platform/kit/input.h"
#include "platform/kit/system.h"
#include "platform/kit/window.h"
#include "platform/parse.h"

namespace vantrel {
namespace {

constexpr double kDragRadiansPerPixel = 0.01;
constexpr double kHalfPi = 1.5707963267948966;

const char16_t* const kPanelButtons[] = {u"bt_open1", u"bt_open2", u"bt_open3"};

void togglePanel(Data& data, size_t panel) {
  data.panelVisible[panel] = !data.panelVisible[panel];
  data.guis[panel].show(data.panelVisible[panel]);
  // shown again where it can be reached
  if (data.panelVisible[panel]) data.guis[panel].keepTitleBarInside();
}

void updateCamera(Data& data, const s3d::Point& p) {
  const s3d::int32 wheel = s3d::MouseWheel();
  if (wheel != 0) data.cameraDistance = std::max(0.0, data.cameraDistance + wheel);

  if (s3d::MouseR.pressed()) {
    if (!data.dragStart) {
      data.dragStart = p;
    } else {
      data.cameraAngles.y = data.dragBaseAngles.y - (p.x - data.dragStart->x) * kDragRadiansPerPixel;
      data.cameraAngles.x =
          std::clamp(data.dragBaseAngles.x + (p.y - data.dragStart->y) * kDragRadiansPerPixel, -kHalfPi, kHalfPi);
    }
  } else if (data.dragStart) {
    data.dragBaseAngles = data.cameraAngles;
    data.dragStart.reset();
  }
}

String helpFilePath() { return s3d::FileSystem::ParentPath(s3d::FileSystem::ModulePath()) + u"readme.txt"; }

// The help stays where it is: the user can still open it by hand.
void postHelpFailure(Data& data, const s3d::LaunchFailure& failure) {
  std::fprintf(stderr, "vantrel: cannot open the help: %s; it is %s\n", failure.reason.toUTF8().c_str(),
               failure.path.toUTF8().c_str());
  // a launcher that is not there: what to install, as the terminal says
  const String install = failure.missingPackage.empty() ? String() : u" (" + failure.missingPackage + u" をインストールしてください)";
  postMessage(data, u"ヘルプを開けませんでした" + install + u"\n" + failure.path + u" を開いてください");
}

// The reason in the user's words; the English one goes to the terminal (the backend printed it).
String dialogFailureText(const s3d::DialogFailure& failure) {
  switch (failure.kind) {
    case s3d::DialogFailureKind::NotInstalled: return u"vantrel-dialog がありません (vantrel と同じフォルダに必要です)";
    case s3d::DialogFailureKind::CannotStart: return u"vantrel-dialog を起動できません";
    case s3d::DialogFailureKind::NoDisplay: return u"vantrel-dialog が画面に接続できません";
    case s3d::DialogFailureKind::Ended: return u"vantrel-dialog が途中で終了しました";
  }
  return u"";
}

void postDialogFailure(Data& data, const s3d::DialogFailure& failure) {
  postMessage(data, u"ダイアログを開けませんでした\n" + dialogFailureText(failure));
}

}  // namespace

String makeAmbientText(s3d::int32 whole, const String& twoDigits) { return s3d::ToString(whole) + u"." + twoDigits; }

void MainScene::init() {
  for (size_t i = 0; i < kPanelCount; ++i) data->guis[i].show(data->panelVisible[i]);
}

void MainScene::update() {
  Data& d = *data;
  if (d.panelsPlacedFor != s3d::Size{s3d::WindowWidth(), s3d::WindowHeight()}) placePanels(d);
  s3d::GUI& mainPanel = d.guis[kMainPanel];
  s3d::GUI& previewPanel = d.guis[kPreviewPanel];

  updateCamera(d, s3d::CursorPos());

  const bool rotating = previewPanel.checkBox(u"cb_rot").checked(0);
  if (rotating) {
    d.rotationAngle += 0.01;
    d.rotationAngle += s3d::Pi / 1800.0;
  }

  mainPanel.text(u"tx_fps").text = s3d::ToString(s3d::CurrentFPS());
  mainPanel.text(u"tx_counter").text = s3d::ToString(static_cast<s3d::int64>(s3d::System::FrameCount()));

  if (const s3d::GUISlider& slider = previewPanel.slider(u"sl_amb"); slider.hasChanged) {
    const s3d::int32 v = slider.valueInt();
    previewPanel.text(u"tx_amb").text = makeAmbientText(v / 100, s3d::Pad(v % 100, 2, u'0'));
    s3d::SetAmbientLight(ColorF(v * 0.01, v * 0.01, v * 0.01, 1.0));
  }

  if (s3d::KeyF1.clicked()) s3d::System::LaunchFile(helpFilePath(), u"open", u"");
  // the launcher tells later when it could not open the help
  for (const s3d::LaunchFailure& failure : s3d::System::TakeLaunchFailures()) postHelpFailure(d, failure);

  for (size_t i = 1; i <= 3; ++i) {
    if (mainPanel.button(kPanelButtons[i - 1]).pushed) togglePanel(d, i);
  }
  if (s3d::KeyF9.clicked()) togglePanel(d, kMainPanel);

  if (const s3d::GUICheckBox& wire = previewPanel.checkBox(u"cb_wire"); wire.hasChanged) {
    s3d::SetDeferredRasterizerState(wire.checked(0) ? s3d::RasterizerState::WireframeCullNone()
                                                    : s3d::RasterizerState::SolidCullBack());
  }

  if (previewPanel.button(u"bt_bgc").pushed) {
    const s3d::Color now = s3d::GetBackgroundColor();
    // the dialog starts on the colour shown
    if (const auto color = s3d::ColorDialog(ColorF(now.r / 255.0, now.g / 255.0, now.b / 255.0, now.a / 255.0)))
      s3d::SetBackgroundColor(*color);
  }

  if (mainPanel.button(u"bt_clear").pushed || s3d::KeyDelete.clicked()) clearModels();

  // the options are the conversion's: what is shown and exported follows them at once
  if (loadOptionsChanged(d.guis)) reloadModel();

  if (mainPanel.button(u"bt_open").pushed) {
    const auto path = s3d::OpenFileDialog({{u"Model(*.mqo)", u"*.mqo"}, {u"All", u"*.*"}}, u"", u"開く");
    if (path) loadModel(*path);
  }

  if (s3d::HasDroppedFiles()) {
    // of several popups in a row, each says which file it means
    const Array<String> paths = s3d::TakeDroppedFilePaths();
    for (const String& path : paths) loadModel(path, paths.size() > 1);
  }

  // the states are this frame's: a clear above does not take back a push of "bt_make"
  if (mainPanel.button(u"bt_make").pushed) exportPmd();
  // a dialog that could not be shown acted as cancelled: say why
  for (const s3d::DialogFailure& failure : s3d::TakeDialogFailures()) postDialogFailure(d, failure);

  for (PreviewModel& preview : d.previews) {
    if (!preview.modelIndex) continue;
    const Quaternion pose = Quaternion::RotateY(rotating ? d.rotationAngle : 0.0);
    for (ModelNode& node : preview.nodes) node.poseRotation = pose;
    preview.updatePreviewTransforms();
  }

  d.messages.update();
}

}  // namespace vantrel
