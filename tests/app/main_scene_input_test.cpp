// The main scene's per-frame input: camera, rotation, texts, panels, keys and dialogs.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app_harness.h"
#include "platform/file_system.h"
#include "platform/kit/graphics3d.h"
#include "platform/kit/window.h"
#include "platform/parse.h"

namespace vantrel {
namespace {

using s3d::HeadlessBackend;
using testing::AppHarness;

// This is the bound that pitch is clamped to.
constexpr double kHalfPi = 1.5707963267948966;

// SetUp runs until the main scene has updated once. It also shows the preview panel, so that
// panel's sliders, check boxes and buttons report.
struct MainSceneInput : ::testing::Test {
  AppHarness app;
  void SetUp() override {
    app.startMainScene();
    app.showPanel(kPreviewPanel);
  }
  Data& data() { return app.data(); }
  // Moves the cursor, then runs one frame so the scene reads the new position.
  void dragTo(s3d::Point p) {
    app.backend.moveCursor(p);
    app.frame();
  }
};

TEST_F(MainSceneInput, WheelZoomsAndStopsAtZero) {
  struct Case {
    double start;
    Array<s3d::int32> steps;
    double end;
  };
  // The clamp applies on each frame, not to the sum of the steps. Starting from 2, the steps -3,
  // -1 and +2 go 2 → 0 → 0 → 2, where adding them up would give 0.
  const Case cases[] = {
      {50, {1}, 51},
      {2, {-3}, 0},
      {2, {-3, -1, 2}, 2},
      {0, {5}, 5},
  };
  for (const Case& c : cases) {
    data().cameraDistance = c.start;
    for (s3d::int32 w : c.steps) {
      app.backend.wheel(w);
      app.frame();
    }
    EXPECT_EQ(data().cameraDistance, c.end) << c.start;
  }
}

// These values imply 0.01 radian per pixel, applied to the angles held when the drag began. The
// pitch starts near 0.2618, so 200 px gives 2.2618, which clamps to π/2. Moving back to 100 px
// gives 1.2618.
TEST_F(MainSceneInput, RightDragOrbitsFromWhereItBeganAndClampsThePitch) {
  const Vec3 start = data().cameraAngles;
  app.backend.holdKey(s3d::MouseR, true);
  dragTo({100, 100});  // the first frame only remembers the start
  EXPECT_EQ(data().dragStart, (s3d::Point{100, 100}));
  EXPECT_EQ(data().cameraAngles, start);

  dragTo({100, 300});  // 200 px down would be about 2.2618
  EXPECT_EQ(data().cameraAngles.x, kHalfPi);
  dragTo({100, 200});  // back up by 100: the whole distance from the start counts
  EXPECT_DOUBLE_EQ(data().cameraAngles.x, 1.2617993877991494);
  dragTo({100, 300});
  app.backend.holdKey(s3d::MouseR, false);
  dragTo({100, 300});
  // Releasing the button clears the drag start. The base for the next drag is the clamped pitch
  // π/2, not the unclamped 2.2618.
  EXPECT_FALSE(data().dragStart);
  EXPECT_EQ(data().dragBaseAngles.x, kHalfPi);

  app.backend.holdKey(s3d::MouseR, true);
  // As before, this first frame of the new drag only records (800, 300).
  dragTo({800, 300});
  dragTo({100, 300});  // 700 px left: yaw up by 7 radians, not wrapped
  EXPECT_DOUBLE_EQ(data().cameraAngles.y, start.y + 7.0);
  EXPECT_EQ(data().cameraAngles.x, kHalfPi);  // the next drag went on from the clamped pitch
}

TEST_F(MainSceneInput, RotationAddsTwoIncrementsPerCheckedFrame) {
  app.backend.tickCheckBox(app.panel(kPreviewPanel), u"cb_rot");
  app.frame();
  EXPECT_EQ(data().rotationAngle, 0.01 + 0.0017453292519943296);
  EXPECT_EQ(data().rotationAngle, 0.01174532925199433);
  app.frame();
  const double twoFrames = data().rotationAngle;
  // A second tick unticks the box, and the angle then stays as it was.
  app.backend.tickCheckBox(app.panel(kPreviewPanel), u"cb_rot");
  app.frames(3);
  EXPECT_EQ(data().rotationAngle, twoFrames);  // kept while off
}

TEST_F(MainSceneInput, FrameRateAndCounterTexts) {
  // After the last frame, tx_counter shows System::FrameCount and tx_fps shows CurrentFPS.
  app.frames(70);  // more than a second at 16 ms a frame
  EXPECT_EQ(app.panel(kMainPanel).text(u"tx_counter").text, s3d::ToString(static_cast<s3d::int64>(s3d::System::FrameCount())));
  EXPECT_EQ(app.panel(kMainPanel).text(u"tx_fps").text, s3d::ToString(s3d::CurrentFPS()));
  EXPECT_EQ(s3d::CurrentFPS(), 63);  // 1008 ms hold 63 frames of 16 ms
}

TEST_F(MainSceneInput, AmbientSliderWritesTextAndLight) {
  struct Case {
    double value;
    const char16_t* text;
    double light;
  };
  // The slider's 0–100 range is divided by 100 and shown to two decimals. The light equals the
  // shown value, so 49.6 gives 0.5 rather than 0.496.
  const Case cases[] = {{0, u"0.00", 0.0}, {7, u"0.07", 0.07}, {100, u"1.00", 1.0}, {49.6, u"0.50", 0.5}};
  for (const Case& c : cases) {
    app.backend.moveSlider(app.panel(kPreviewPanel), u"sl_amb", c.value);
    app.frame();
    EXPECT_EQ(app.panel(kPreviewPanel).text(u"tx_amb").text, c.text);
    EXPECT_EQ(s3d::GetAmbientLight(), ColorF(c.light, c.light, c.light, 1.0));
  }
}

// The scene sets the ambient light only when the slider reports a change, so a value set elsewhere
// survives later frames.
TEST_F(MainSceneInput, AmbientLightIsLeftAloneWithoutAChange) {
  s3d::SetAmbientLight(ColorF(0.25));
  app.frames(2);
  EXPECT_EQ(s3d::GetAmbientLight(), ColorF(0.25));
}

TEST_F(MainSceneInput, PanelButtonsAndF9ToggleThePanels) {
  // SetUp pushed "bt_open2" once to show the preview panel; the second push hides it
  EXPECT_TRUE(data().panelVisible[kPreviewPanel]);
  app.backend.pushButton(app.panel(kMainPanel), u"bt_open2");
  app.frame();
  EXPECT_FALSE(data().panelVisible[kPreviewPanel]);
  EXPECT_FALSE(app.panel(kPreviewPanel).panel()->shown);
  EXPECT_FALSE(app.panel(kPreviewPanel).panel()->active);
  app.backend.pushButton(app.panel(kMainPanel), u"bt_open3");
  app.frame();
  EXPECT_FALSE(data().panelVisible[kOutputPanel]);

  app.backend.pressKey(s3d::KeyF9);
  app.frame();
  EXPECT_FALSE(app.panel(kMainPanel).panel()->shown);
  // a hidden panel's buttons report nothing
  app.backend.pushButton(app.panel(kMainPanel), u"bt_open1");
  app.frame();
  EXPECT_FALSE(data().panelVisible[kInputPanel]);
  // A second F9 shows the main panel again, and it becomes active as well.
  app.backend.pressKey(s3d::KeyF9);
  app.frame();
  EXPECT_TRUE(app.panel(kMainPanel).panel()->shown);
  EXPECT_TRUE(app.panel(kMainPanel).panel()->active);
}

TEST_F(MainSceneInput, F1OpensTheHelpFileBesideTheExecutable) {
  app.backend.pressKey(s3d::KeyF1);
  app.frame();
  ASSERT_EQ(app.backend.launches().size(), 1u);
  const auto& launch = app.backend.launches()[0];
  EXPECT_EQ(launch.path, s3d::FileSystem::ParentPath(s3d::FileSystem::ModulePath()) + u"readme.txt");
  EXPECT_EQ(launch.verb, u"open");
  EXPECT_EQ(launch.parameters, u"");
  EXPECT_TRUE(s3d::FileSystem::Exists(launch.path));  // the build copies it there
  // The key press lasts one frame, so this frame launches nothing more.
  app.frame();
  EXPECT_EQ(app.backend.launches().size(), 1u);
}

// A launcher that cannot open the help: a popup says so and where readme.txt is, the terminal
// gets the English line with the launcher's reason.
TEST_F(MainSceneInput, AHelpThatCannotBeOpenedIsToldWithWhereItIs) {
  const String readme = s3d::FileSystem::ParentPath(s3d::FileSystem::ModulePath()) + u"readme.txt";
  // With a failure reason set, the launch is still recorded but reported as failed. The English
  // reason goes to stderr only; the popup gives the Japanese line and the file path.
  app.backend.failLaunches(String(u"xdg-open ended with exit status 3 (no program to open it with)"));
  app.backend.pressKey(s3d::KeyF1);
  ::testing::internal::CaptureStderr();
  app.frame();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vantrel: cannot open the help: xdg-open ended with exit status 3 (no program to open it with); it is " +
                readme.toUTF8() + "\n");
  EXPECT_EQ(app.popups(), (Array<String>{u"ヘルプを開けませんでした", readme + u" を開いてください"}));
  // a launch that works says nothing
  app.frames(400);
  // Launches succeed again. The count reaching 2 shows that the failed launch was recorded too.
  app.backend.failLaunches(s3d::none);
  app.backend.pressKey(s3d::KeyF1);
  ::testing::internal::CaptureStderr();
  app.frame();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(app.backend.launches().size(), 2u);
}

// Without the launcher the popup says what to install, as the terminal does.
TEST_F(MainSceneInput, AMissingHelpLauncherIsNamedWithItsPackage) {
  const String readme = s3d::FileSystem::ParentPath(s3d::FileSystem::ModulePath()) + u"readme.txt";
  // The second argument names a package. The popup's first line then asks for it to be installed,
  // while stderr carries the launcher's whole reason.
  app.backend.failLaunches(String(u"xdg-open is not installed (sudo apt-get install xdg-utils installs it)"), u"xdg-utils");
  app.backend.pressKey(s3d::KeyF1);
  ::testing::internal::CaptureStderr();
  app.frame();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("apt-get install xdg-utils"), std::string::npos);
  EXPECT_EQ(app.popups(),
            (Array<String>{u"ヘルプを開けませんでした (xdg-utils をインストールしてください)", readme + u" を開いてください"}));
}

// The help file is read as raw bytes. Each string in present must appear and each string in absent
// must not, which keeps Windows drive paths and the 256-byte comment wording out of both
// languages.
TEST(HelpFile, DescribesTheProgramOnLinuxInBothLanguages) {
  const std::string path = s3d::String(s3d::FileSystem::ParentPath(s3d::FileSystem::ModulePath()) + u"readme.txt").toUTF8();
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const char* const present[] = {
      "【日本語】", "【English】", "/home/user/models/robot.mqo", "robot.xml", "robot_ja.txt", "robot_en.txt",
      "<bones>", "<iks>", "<frames enum-number", "<header>", "<model-name-en>", "rot-percentage", "movAttenuation",
      "F1", "F9", "Delete", "65536",
      // a name field keeps its last byte for the terminating zero
      "19 バイト", "19 bytes",
  };
  for (const char* p : present) EXPECT_NE(text.find(p), std::string::npos) << p;
  const char* const absent[] = {
      "C:/", "C:\\",
      "<rigid name=\"\"",  // an empty name attribute gives an empty name, not the default
      "コメント 256 バイト", "comments 256 bytes",
  };
  for (const char* a : absent) EXPECT_EQ(text.find(a), std::string::npos) << a;
}

TEST_F(MainSceneInput, WireframeFollowsTheCheckBoxOnlyWhenItChanges) {
  // Loads a model, runs one frame and presents it, then returns the rasterizer of the first mesh
  // draw.
  const auto meshState = [&] {
    app.mainScene().loadModel(testing::fixture("no_lights.mqo"));
    app.frame();
    app.present();
    return app.backend.lastFrame().draw.meshes.at(0).rasterizer;
  };
  // Ticking the box gives wireframe with no culling; unticking it returns to solid with back-face
  // culling.
  app.backend.tickCheckBox(app.panel(kPreviewPanel), u"cb_wire");
  app.frame();
  EXPECT_EQ(meshState(), s3d::RasterizerState::WireframeCullNone());
  app.backend.tickCheckBox(app.panel(kPreviewPanel), u"cb_wire");
  app.frame();
  EXPECT_EQ(meshState(), s3d::RasterizerState::SolidCullBack());
}

TEST_F(MainSceneInput, BackgroundColourFromTheDialogAndNothingWhenCancelled) {
  const s3d::Color before = s3d::GetBackgroundColor();
  // Without an answer the colour dialog counts as cancelled, and the background stays as it was.
  app.backend.pushButton(app.panel(kPreviewPanel), u"bt_bgc");  // no answer: cancelled
  app.frame();
  EXPECT_EQ(s3d::GetBackgroundColor(), before);
  app.backend.answerColorDialog(ColorF(1.0, 0.5, 0.0));
  app.backend.pushButton(app.panel(kPreviewPanel), u"bt_bgc");
  app.frame();
  // An answer of 0.5 becomes 128 in 8 bits (127.5 rounded up).
  EXPECT_EQ(s3d::GetBackgroundColor(), s3d::Color(255, 128, 0, 255));
  app.backend.pushButton(app.panel(kPreviewPanel), u"bt_bgc");
  app.frame();
  // each dialog starts on the colour shown
  ASSERT_EQ(app.backend.dialogCalls().size(), 3u);
  const ColorF first = app.backend.dialogCalls()[0].initial;
  EXPECT_EQ(s3d::Color(first), before);
  // The third dialog starts on the stored 8-bit colour, 128/255, not on the 0.5 that was answered.
  EXPECT_EQ(app.backend.dialogCalls()[2].initial, ColorF(1.0, 128 / 255.0, 0.0, 1.0));
}

TEST_F(MainSceneInput, ADialogThatCannotBeShownSaysWhyAndACancelSaysNothing) {
  const struct {
    s3d::DialogFailureKind kind;
    const char16_t* text;
  } cases[] = {
      {s3d::DialogFailureKind::NotInstalled, u"vantrel-dialog がありません (vantrel と同じフォルダに必要です)"},
      {s3d::DialogFailureKind::CannotStart, u"vantrel-dialog を起動できません"},
      {s3d::DialogFailureKind::NoDisplay, u"vantrel-dialog が画面に接続できません"},
      {s3d::DialogFailureKind::Ended, u"vantrel-dialog が途中で終了しました"},
  };
  for (const auto& c : cases) {
    // The English reason never reaches the popups. Each failure kind posts a common first line,
    // followed by a line specific to that kind.
    app.backend.failDialogs(s3d::DialogFailure{c.kind, u"english"});
    app.backend.pushButton(app.panel(kMainPanel), u"bt_open");
    app.frame();
    const Array<String> lines = app.popups();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], u"ダイアログを開けませんでした");
    EXPECT_EQ(lines.back(), c.text);
  }
  // Once failures are cleared, the unanswered dialog is a cancel: it posts no message and loads no
  // model.
  const size_t posted = data().messages.size();
  app.backend.failDialogs(s3d::none);
  app.backend.pushButton(app.panel(kMainPanel), u"bt_open");
  app.frame();
  EXPECT_EQ(data().messages.size(), posted);
  EXPECT_TRUE(data().models.empty());
}

// The dialog is unanswered, so the call is recorded with its kind, filters, title and empty
// default path, and then nothing happens.
TEST_F(MainSceneInput, OpenDialogFiltersAndTitle) {
  app.backend.pushButton(app.panel(kMainPanel), u"bt_open");
  app.frame();  // cancelled
  ASSERT_EQ(app.backend.dialogCalls().size(), 1u);
  const auto& call = app.backend.dialogCalls()[0];
  EXPECT_EQ(call.kind, HeadlessBackend::DialogKind::Open);
  EXPECT_EQ(call.filters, (Array<s3d::FileFilter>{{u"Model(*.mqo)", u"*.mqo"}, {u"All", u"*.*"}}));
  EXPECT_EQ(call.title, u"開く");
  EXPECT_EQ(call.defaultPath, u"");
  EXPECT_TRUE(data().models.empty());
  EXPECT_EQ(data().messages.size(), 0u);
}

// Delete and bt_clear leave an empty model list as it is, and bt_make stays disabled.
TEST_F(MainSceneInput, DeleteAndClearWithoutAModelChangeNothing) {
  app.backend.pressKey(s3d::KeyDelete);
  app.frame();
  app.backend.pushButton(app.panel(kMainPanel), u"bt_clear");
  app.frame();
  EXPECT_TRUE(data().models.empty());
  EXPECT_FALSE(app.panel(kMainPanel).button(u"bt_make").enabled);
}

// Delete is handled before the export push in the same frame. The export therefore finds no model,
// opens no save dialog, and its failure text is drawn last.
TEST_F(MainSceneInput, DeleteInTheFrameOfAnExportClearsFirst) {
  app.mainScene().loadModel(testing::fixture("no_lights.mqo"));
  app.frame();
  app.backend.pressKey(s3d::KeyDelete);
  app.backend.pushButton(app.panel(kMainPanel), u"bt_make");
  app.frame();
  EXPECT_TRUE(data().models.empty());
  EXPECT_TRUE(app.backend.dialogCalls().empty());  // no model: no save dialog
  app.present();
  const auto texts = app.lastTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().text, u"失敗しました");
}

// With no model, bt_make is disabled, so pushing it posts no message.
TEST_F(MainSceneInput, ADisabledExportButtonReportsNoPush) {
  app.backend.pushButton(app.panel(kMainPanel), u"bt_make");
  app.frame();
  EXPECT_EQ(data().messages.size(), 0u);
}

}  // namespace
}  // namespace vantrel
