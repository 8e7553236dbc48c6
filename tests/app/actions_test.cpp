// Loads, clears and exports through the panels and dialogs, on real files.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include "app_harness.h"
#include "platform/kit/graphics3d.h"

extern char** environ;

namespace vantrel {
namespace {

using testing::AppHarness;
using testing::fixture;
using testing::TempFolder;

String dollPath() { return String::FromUTF8(std::string(VANTREL_FIXTURES_DIR) + "/pmd/doll/doll.mqo"); }

std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// vantrel-convert run as a program, with an argument vector
int runConvert(const Array<std::string>& args) {
  Array<std::string> argv = {VANTREL_CONVERT_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  Array<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, raw[0], nullptr, nullptr, raw.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Actions : ::testing::Test {
  AppHarness app;
  void SetUp() override {
    app.startMainScene();
    app.showPanel(kOutputPanel);  // shown from the start
  }
  Data& data() { return app.data(); }
  MainScene& scene() { return app.mainScene(); }

  // the popup texts drawn in the frame just run, in posting order
  Array<String> popups() {
    app.present();
    Array<String> texts;
    for (const s3d::TextDraw& t : app.lastTexts()) {
      if (t.color.r == 255) texts.push_back(t.text);
    }
    return texts;
  }
  bool makeEnabled() { return app.panel(kMainPanel).button(u"bt_make").enabled; }
};

TEST_F(Actions, AGoodLoadHoldsModelAndPreviewAndEnablesExport) {
  scene().loadModel(fixture("two_lights.mqo"));
  app.frame();
  ASSERT_EQ(data().models.size(), 1u);
  ASSERT_EQ(data().previews.size(), 1u);
  EXPECT_EQ(data().previews[0].modelIndex, 0u);
  EXPECT_EQ(data().previews[0].nodes.size(), data().models[0].parts.size());
  EXPECT_EQ(data().models[0].path, fixture("two_lights.mqo"));
  EXPECT_TRUE(makeEnabled());
  EXPECT_EQ(popups(), (Array<String>{u"表示しました"}));
}

TEST_F(Actions, LightZeroComesFromTheLastDirectionalLight) {
  EXPECT_EQ(s3d::GetLight(0), s3d::Light());  // white, towards (0.1, 0.5, -0.9)
  scene().loadModel(fixture("two_lights.mqo"));
  const s3d::Light light = s3d::GetLight(0);
  EXPECT_EQ(light.diffuse, ColorF(0.5, 0.25, 1.0, 1.0));
  EXPECT_EQ(light.direction, (Vec3{0.0, 0.6, -0.8}));
  EXPECT_EQ(light.position, (Vec3{0, 0, 0}));
  EXPECT_EQ(light.range, 0.0);
  EXPECT_EQ(light.attenuation, 0.0);
  EXPECT_EQ(light.spot, 0.0);
  EXPECT_EQ(light.type, s3d::LightType::Directional);
  // a document without lights keeps the one before
  scene().loadModel(fixture("no_lights.mqo"));
  EXPECT_EQ(s3d::GetLight(0), light);
}

TEST_F(Actions, TheFileLightIsMirroredInZ) {
  const s3d::Light light = lightFromMqo(MqoLight{{0.408, 0.408, 0.816}, {1, 1, 1, 1}});
  EXPECT_EQ(light.direction, (Vec3{0.408, 0.408, -0.816}));
}

TEST_F(Actions, FailedLoadsLeaveNoModel) {
  struct Case {
    String path;
    const char16_t* popup;
  };
  const Case cases[] = {
      {fixture("missing.mqo"), u"オープンに失敗しました"},
      {fixture("not_mqo.mqo"), u"ロードに失敗しました"},
  };
  for (const Case& c : cases) {
    scene().loadModel(fixture("two_lights.mqo"));
    app.frames(400);  // let the popup end
    scene().loadModel(c.path);
    app.frame();
    EXPECT_TRUE(data().models.empty());
    EXPECT_TRUE(data().previews.empty());
    EXPECT_FALSE(makeEnabled());
    EXPECT_EQ(popups(), (Array<String>{c.popup}));
  }
}

TEST_F(Actions, OptionsAreReadFromThePanelsAtEachLoad) {
  struct Case {
    Optional<uint32> deci, cutting;
    bool tickDouble;
    LoadOptions expected;
  };
  const Case cases[] = {
      {s3d::none, s3d::none, false, {0.125, 2, false}},
      {0u, 0u, true, {1.0, 0, true}},
      {2u, 1u, false, {0.1, 1, false}},
  };
  for (const Case& c : cases) {
    AppHarness fresh;
    fresh.startMainScene();
    fresh.showPanel(kInputPanel);
    if (c.deci) fresh.backend.pickRadio(fresh.panel(kMainPanel), u"rb_deci", *c.deci);
    if (c.cutting) fresh.backend.pickRadio(fresh.panel(kInputPanel), u"rb_cutting", *c.cutting);
    if (c.tickDouble) fresh.backend.tickCheckBox(fresh.panel(kInputPanel), u"cb_dblface");
    fresh.frame();
    const LoadOptions got = readLoadOptions(fresh.data().guis);
    EXPECT_EQ(got.scale, c.expected.scale);
    EXPECT_EQ(got.cutting, c.expected.cutting);
    EXPECT_EQ(got.doubleSided, c.expected.doubleSided);
    EXPECT_EQ(conversionOptions(got), conversionOptions(c.expected));

    fresh.mainScene().loadModel(dollPath());
    ConvertedModel direct;
    MqoDocument document;
    ASSERT_EQ(loadConvertedModel(dollPath(), c.expected, direct, document).status, LoadStatus::loaded);
    ASSERT_EQ(fresh.data().models.size(), 1u);
    ASSERT_EQ(fresh.data().models[0].parts.size(), direct.parts.size());
    for (size_t i = 0; i < direct.parts.size(); ++i) {
      EXPECT_EQ(fresh.data().models[0].parts[i].meshData.vertices, direct.parts[i].meshData.vertices);
      EXPECT_EQ(fresh.data().models[0].parts[i].meshData.indices, direct.parts[i].meshData.indices);
    }
  }
  EXPECT_EQ(conversionOptions({0.125, 2, false}), (Array<String>{u"cut02"}));
}

TEST_F(Actions, ThreeDroppedFilesLoadInOrderWithOnePopupEach) {
  app.backend.dropFiles({fixture("two_lights.mqo"), fixture("missing.mqo"), fixture("not_mqo.mqo")});
  app.frame();
  EXPECT_TRUE(data().models.empty());
  EXPECT_FALSE(makeEnabled());
  EXPECT_EQ(popups(), (Array<String>{u"表示しました", u"オープンに失敗しました", u"ロードに失敗しました"}));
  // the popups overlap: all at the same place
  const auto texts = app.lastTexts();
  ASSERT_EQ(texts.size(), 6u);
  for (const auto& t : texts) EXPECT_EQ(t.centerX, texts[0].centerX);
  EXPECT_EQ(texts[1].top, texts[5].top);

  app.frames(400);
  app.backend.dropFiles({fixture("missing.mqo"), fixture("not_mqo.mqo"), fixture("no_lights.mqo")});
  app.frame();
  ASSERT_EQ(data().models.size(), 1u);
  EXPECT_EQ(data().models[0].path, fixture("no_lights.mqo"));
  EXPECT_TRUE(makeEnabled());
}

TEST_F(Actions, OpenDialogAnswerIsLoaded) {
  app.backend.answerOpenDialog(fixture("no_lights.mqo"));
  app.backend.pushButton(app.panel(kMainPanel), u"bt_open");
  app.frame();
  ASSERT_EQ(data().models.size(), 1u);
  app.backend.pushButton(app.panel(kMainPanel), u"bt_clear");
  app.frame();
  EXPECT_TRUE(data().models.empty());
  EXPECT_TRUE(data().previews.empty());
  EXPECT_FALSE(makeEnabled());
}

struct ExportCase {
  const char* name;
  bool settings, comment;
  Optional<uint32> deci;
  Array<std::string> convertArgs;
};

TEST_F(Actions, ExportWritesWhatVantrelConvertWrites) {
  const ExportCase cases[] = {
      {"plain", false, false, s3d::none, {}},
      {"settings", true, false, s3d::none, {"--settings"}},
      {"both", true, true, 0u, {"--settings", "--comment", "--scale", "1"}},
      {"comment", false, true, 2u, {"--comment", "--scale", "0.1"}},
  };
  for (const ExportCase& c : cases) {
    SCOPED_TRACE(c.name);
    AppHarness fresh;
    fresh.startMainScene();
    TempFolder folder(std::string("export-") + c.name);
    if (c.settings) fresh.backend.tickCheckBox(fresh.panel(kOutputPanel), u"cb_settings");
    if (c.comment) fresh.backend.tickCheckBox(fresh.panel(kOutputPanel), u"cb_comment");
    if (c.deci) fresh.backend.pickRadio(fresh.panel(kMainPanel), u"rb_deci", *c.deci);
    fresh.frame();
    fresh.mainScene().loadModel(dollPath());
    fresh.frame();

    fresh.backend.answerSaveDialog(folder.file("app.pmd"));
    fresh.backend.pushButton(fresh.panel(kMainPanel), u"bt_make");
    fresh.frame();
    const auto& call = fresh.backend.dialogCalls().back();
    EXPECT_EQ(call.kind, s3d::HeadlessBackend::DialogKind::Save);
    EXPECT_EQ(call.filters, (Array<s3d::FileFilter>{{u"pmdファイル(*.pmd)", u"*.pmd"}}));
    EXPECT_EQ(call.title, u"名前をつけて保存");
    EXPECT_EQ(call.defaultPath, u"");

    Array<std::string> args = c.convertArgs;
    args.push_back(dollPath().toUTF8());
    args.push_back((folder.path / "tool.pmd").string());
    ASSERT_EQ(runConvert(args), 0);
    const std::string written = readBytes(folder.path / "app.pmd");
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(written, readBytes(folder.path / "tool.pmd"));

    fresh.present();
    EXPECT_EQ(fresh.lastTexts().back().text, u"出力しました");
  }
}

TEST_F(Actions, SideFilesChangeTheExportOnlyWhenChecked) {
  TempFolder folder("side-files");
  scene().loadModel(dollPath());
  app.backend.answerSaveDialog(folder.file("plain.pmd"));
  EXPECT_TRUE(scene().exportPmd());
  app.backend.tickCheckBox(app.panel(kOutputPanel), u"cb_settings");
  app.backend.tickCheckBox(app.panel(kOutputPanel), u"cb_comment");
  app.frame();
  app.backend.answerSaveDialog(folder.file("side.pmd"));
  EXPECT_TRUE(scene().exportPmd());
  app.backend.answerSaveDialog(folder.file("again.pmd"));
  EXPECT_TRUE(scene().exportPmd());
  EXPECT_NE(readBytes(folder.path / "plain.pmd"), readBytes(folder.path / "side.pmd"));
  EXPECT_EQ(readBytes(folder.path / "side.pmd"), readBytes(folder.path / "again.pmd"));
}

TEST_F(Actions, ACancelledOrUnwritableSaveWritesNothing) {
  TempFolder folder("cancel");
  scene().loadModel(dollPath());
  app.backend.pushButton(app.panel(kMainPanel), u"bt_make");  // no answer: cancelled
  app.frame();
  EXPECT_TRUE(std::filesystem::is_empty(folder.path));
  EXPECT_EQ(app.backend.dialogCalls().size(), 1u);
  app.present();
  EXPECT_EQ(app.lastTexts().back().text, u"失敗しました");

  std::ofstream(folder.path / "file.txt") << "x";
  app.backend.answerSaveDialog(folder.file("file.txt/out.pmd"));
  EXPECT_FALSE(scene().exportPmd());
  EXPECT_EQ(readBytes(folder.path / "file.txt"), "x");
}

TEST_F(Actions, ExportingReplacesAnExistingFileWhole) {
  TempFolder folder("replace");
  const std::filesystem::path target = folder.path / "old.pmd";
  std::ofstream(target) << std::string(100000, 'z');
  scene().loadModel(fixture("no_lights.mqo"));
  app.backend.answerSaveDialog(folder.file("old.pmd"));
  ASSERT_TRUE(scene().exportPmd());
  const std::string bytes = readBytes(target);
  EXPECT_EQ(bytes.substr(0, 3), "Pmd");
  EXPECT_LT(bytes.size(), 100000u);
}

TEST_F(Actions, AFileDroppedWithTheExportPushIsLoadedFirst) {
  TempFolder folder("drop-export");
  scene().loadModel(dollPath());
  app.frame();
  app.backend.dropFiles({fixture("no_lights.mqo")});
  app.backend.answerSaveDialog(folder.file("out.pmd"));
  app.backend.pushButton(app.panel(kMainPanel), u"bt_make");
  app.frame();
  ASSERT_EQ(runConvert({testing::fixture("no_lights.mqo").toUTF8(), (folder.path / "tool.pmd").string()}), 0);
  EXPECT_EQ(readBytes(folder.path / "out.pmd"), readBytes(folder.path / "tool.pmd"));
}

}  // namespace
}  // namespace vantrel
