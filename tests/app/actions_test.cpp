// Loads, clears and exports through the panels and dialogs, on real files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/message.h"
#include "app/main_scene_actions.h"
#include "app_harness.h"
#include "platform/kit/graphics3d.h"
#include "platform/texture.h"
#include "tests/support/convert_run.h"
#include "tests/support/doll.h"
#include "tests/support/fault_mount.h"
#include "tests/support/hostile_outputs.h"
#include "tests/support/shift_jis_names.h"
#include "tests/support/small_mount.h"

namespace vantrel {
namespace {

using testing::AppHarness;
using testing::fixture;
using testing::TempFolder;
using test::copyDoll;
using test::runConvert;

// The doll model's path, taken from the UTF-8 bytes of test::kDollModel and turned into the String
// form that loadModel and the convert runs use.
String dollPath() { return String::FromUTF8(test::kDollModel); }
// The many-sided-face fixture; the reload test pairs it with the cutting option, the option that
// makes a difference for it.
String ngonsPath() { return String::FromUTF8(std::string(VANTREL_FIXTURES_DIR) + "/mqo/autocsg_ngons.mqo"); }

// Reads the whole file as raw bytes; a file that cannot be opened reads as an empty string, so
// comparisons against it fail instead of throwing.
std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every test starts with a running main scene and the output panel shown; tests that tick input
// options show the input panel themselves.
struct Actions : ::testing::Test {
  AppHarness app;
  void SetUp() override {
    app.startMainScene();
    app.showPanel(kOutputPanel);  // shown from the start
  }
  Data& data() { return app.data(); }
  MainScene& scene() { return app.mainScene(); }

  // Export is only possible while this button is enabled, so tests read it as the sign that a
  // model is held.
  bool makeEnabled() { return app.panel(kMainPanel).button(u"bt_make").enabled; }
  // loads the model text written into folder under name
  void loadWritten(const TempFolder& folder, const std::string& name, const std::string& text) {
    // The temporary ofstream is flushed and closed at the end of this statement, before loadModel
    // opens the file.
    std::ofstream(folder.path / name, std::ios::binary) << text;
    scene().loadModel(folder.file(name));
  }
  // the popups of an export of the loaded model to path
  Array<String> exportPopups(const String& path) {
    // The answer is queued first so the save dialog that exportPmd opens returns path at once.
    app.backend.answerSaveDialog(path);
    EXPECT_TRUE(scene().exportPmd());
    // Popups posted by the export only show up in popups() after a frame has run.
    app.frame();
    return app.popups();
  }
};

TEST_F(Actions, AGoodLoadHoldsModelAndPreviewAndEnablesExport) {
  scene().loadModel(fixture("two_lights.mqo"));
  app.frame();
  ASSERT_EQ(data().models.size(), 1u);
  ASSERT_EQ(data().previews.size(), 1u);
  EXPECT_EQ(data().previews[0].modelIndex, 0u);
  // One preview node per converted part of the held model.
  EXPECT_EQ(data().previews[0].nodes.size(), data().models[0].parts.size());
  EXPECT_EQ(data().models[0].path, fixture("two_lights.mqo"));
  EXPECT_TRUE(makeEnabled());
  EXPECT_EQ(app.popups(), (Array<String>{u"表示しました"}));
}

TEST_F(Actions, LightZeroComesFromTheLastDirectionalLight) {
  // Before any load, light 0 equals a default-constructed Light; the load below must replace it.
  EXPECT_EQ(s3d::GetLight(0), s3d::Light());  // white, towards (0.1, 0.5, -0.9)
  scene().loadModel(fixture("two_lights.mqo"));
  const s3d::Light light = s3d::GetLight(0);
  EXPECT_EQ(light.diffuse, ColorF(0.5, 0.25, 1.0, 1.0));
  // The expected direction is unit length: 0.6² + 0.8² = 0.36 + 0.64 = 1.
  EXPECT_EQ(light.direction, (Vec3{0.0, 0.6, -0.8}));
  EXPECT_EQ(light.position, (Vec3{0, 0, 0}));
  EXPECT_EQ(light.range, 0.0);
  EXPECT_EQ(light.attenuation, 0.0);
  EXPECT_EQ(light.spot, 0.0);
  EXPECT_EQ(light.type, s3d::LightType::Directional);
  // a document without lights keeps the one before
  scene().loadModel(fixture("no_lights.mqo"));
  // no_lights.mqo has no light, so light 0 keeps exactly what two_lights.mqo set.
  EXPECT_EQ(s3d::GetLight(0), light);
}

TEST_F(Actions, TheFileLightIsMirroredInZ) {
  // Only z changes sign: (0.408, 0.408, 0.816) comes back as (0.408, 0.408, -0.816), x and y
  // untouched.
  const s3d::Light light = lightFromMqo(MqoLight{{0.408, 0.408, 0.816}, {1, 1, 1, 1}});
  EXPECT_EQ(light.direction, (Vec3{0.408, 0.408, -0.816}));
}

// Under the fixed text the reason and the file's name; on the terminal the line vantrel-convert prints.
TEST_F(Actions, FailedLoadsLeaveNoModelAndSayWhy) {
  TempFolder folder("failed-loads");
  const std::filesystem::path png = folder.path / "picture.png";
  std::ofstream(png, std::ios::binary) << "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";
  // The same bytes under an .mqo name: the extension alone must not make the load accept them.
  std::filesystem::copy_file(png, folder.path / "renamed.mqo");
  std::ofstream(folder.path / "notes.mqo", std::ios::binary) << "shopping list\nmilk\n";
  // A folder named like a model; the open refuses it as not a regular file.
  std::filesystem::create_directory(folder.path / "folder.mqo");
  std::filesystem::copy_file(std::string(VANTREL_FIXTURES_DIR) + "/app/no_lights.mqo", folder.path / "locked.mqo");
  // perms::none takes every access away, so the open fails with permission denied.
  std::filesystem::permissions(folder.path / "locked.mqo", std::filesystem::perms::none);
  const bool permissionsHold = ::geteuid() != 0;  // root reads it anyway
  struct Case {
    String path;
    Array<String> popup;
    std::string english;  // after "vantrel: "
  };
  const auto file = [&](const char* name) { return folder.file(name); };
  const auto native = [&](const char* name) { return (folder.path / name).string(); };
  Array<Case> cases = {
      {fixture("missing.mqo"), {u"オープンに失敗しました", u"ファイルがありません (missing.mqo)"},
       "cannot open " + fixture("missing.mqo").toUTF8() + ": no such file"},
      {fixture("not_mqo.mqo"), {u"ロードに失敗しました", u"MQOファイルではありません (not_mqo.mqo)"},
       fixture("not_mqo.mqo").toUTF8() + " is not an MQO document"},
      {file("renamed.mqo"), {u"ロードに失敗しました", u"MQOファイルではありません (renamed.mqo)"},
       native("renamed.mqo") + " is not an MQO document"},
      {file("picture.png"), {u"ロードに失敗しました", u"MQOファイルではありません (picture.png)"},
       native("picture.png") + " is not an MQO document"},
      {file("notes.mqo"), {u"ロードに失敗しました", u"MQOファイルではありません (notes.mqo)"},
       native("notes.mqo") + " is not an MQO document"},
      {file("folder.mqo"), {u"オープンに失敗しました", u"通常のファイルではありません (folder.mqo)"},
       "cannot open " + native("folder.mqo") + ": not a regular file"},
  };
  // The locked case is only added where the permission check holds; as root the file would load.
  if (permissionsHold)
    cases.push_back({file("locked.mqo"), {u"オープンに失敗しました", u"読み取りの権限がありません (locked.mqo)"},
                     "cannot open " + native("locked.mqo") + ": permission denied"});
  for (const Case& c : cases) {
    // A failing case is named in the output by its expected stderr line.
    SCOPED_TRACE(c.english);
    // A good model is loaded first so each case also proves that the failed load drops the model
    // held before it.
    scene().loadModel(fixture("two_lights.mqo"));
    app.frames(400);  // let the popup end
    ::testing::internal::CaptureStderr();
    scene().loadModel(c.path);
    // Each failure writes exactly one line to stderr, prefixed "vantrel: ".
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vantrel: " + c.english + "\n");
    app.frame();
    EXPECT_TRUE(data().models.empty());
    EXPECT_TRUE(data().previews.empty());
    EXPECT_FALSE(makeEnabled());
    // Two popup lines: the fixed heading, then the reason with the file's bare name in brackets.
    EXPECT_EQ(app.popups(), c.popup);
  }
  // Gives the owner access back so the file can be read and removed after the test.
  std::filesystem::permissions(folder.path / "locked.mqo", std::filesystem::perms::owner_all);
}

TEST_F(Actions, OptionsAreReadFromThePanelsAtEachLoad) {
  struct Case {
    Optional<uint32> deci, cutting;
    bool tickDouble;
    LoadOptions expected;
  };
  // none leaves the control at its default; the first row shows those defaults: scale 0.125,
  // cutting 2, single-sided.
  const Case cases[] = {
      {s3d::none, s3d::none, false, {0.125, 2, false}},
      {0u, 0u, true, {1.0, 0, true}},
      {2u, 1u, false, {0.1, 1, false}},
  };
  for (const Case& c : cases) {
    // A fresh harness per case, so options picked in one case cannot carry into the next.
    AppHarness fresh;
    fresh.startMainScene();
    fresh.showPanel(kInputPanel);
    // rb_deci items give scales: item 0 gives 1.0, item 2 gives 0.1, and the untouched default
    // gives 0.125.
    if (c.deci) fresh.backend.pickRadio(fresh.panel(kMainPanel), u"rb_deci", *c.deci);
    if (c.cutting) fresh.backend.pickRadio(fresh.panel(kInputPanel), u"rb_cutting", *c.cutting);
    if (c.tickDouble) fresh.backend.tickCheckBox(fresh.panel(kInputPanel), u"cb_dblface");
    fresh.frame();
    const LoadOptions got = readLoadOptions(fresh.data().guis);
    EXPECT_EQ(got.scale, c.expected.scale);
    EXPECT_EQ(got.cutting, c.expected.cutting);
    EXPECT_EQ(got.doubleSided, c.expected.doubleSided);
    // Option sets that agree field by field must also give the same list of option strings.
    EXPECT_EQ(conversionOptions(got), conversionOptions(c.expected));

    fresh.mainScene().loadModel(dollPath());
    ConvertedModel direct;
    MqoDocument document;
    // The same file converted straight with the expected options is the reference; the scene's
    // model must match it part by part, vertex for vertex.
    ASSERT_EQ(loadConvertedModel(dollPath(), c.expected, direct, document).status, LoadStatus::loaded);
    ASSERT_EQ(fresh.data().models.size(), 1u);
    ASSERT_EQ(fresh.data().models[0].parts.size(), direct.parts.size());
    for (size_t i = 0; i < direct.parts.size(); ++i) {
      EXPECT_EQ(fresh.data().models[0].parts[i].meshData.vertices, direct.parts[i].meshData.vertices);
      EXPECT_EQ(fresh.data().models[0].parts[i].meshData.indices, direct.parts[i].meshData.indices);
    }
  }
  // With the default options only the cutting shows in the list, as "cut02"; the default scale and
  // single-sided add no entry.
  EXPECT_EQ(conversionOptions({0.125, 2, false}), (Array<String>{u"cut02"}));
}

// One input option to change: the panel and control that set it, and the vantrel-convert arguments
// that set the same option.
struct OptionChange {
  const char* name;
  String model;  // one the change makes a difference for
  size_t panel;
  const char16_t* id;
  Optional<uint32> item;  // a radio item; none: the check box is ticked
  Array<std::string> convertArgs;
};

// What is shown and exported follows the panels: the held model is loaded again at once.
TEST_F(Actions, ChangingAnInputOptionReloadsTheShownModel) {
  // Each row's model is one the change affects, so the changed export must differ from the default
  // one.
  const OptionChange cases[] = {
      {"scale 0.1", dollPath(), kMainPanel, u"rb_deci", 2u, {"--scale", "0.1"}},
      {"simple cutting", ngonsPath(), kInputPanel, u"rb_cutting", 0u, {"--cut", "0"}},
      {"double-sided", dollPath(), kInputPanel, u"cb_dblface", s3d::none, {"--double-sided"}},
  };
  for (const OptionChange& c : cases) {
    SCOPED_TRACE(c.name);
    AppHarness fresh;
    fresh.startMainScene();
    fresh.showPanel(kInputPanel);
    // The folder name is taken from the radio item or "check", so each case writes to a folder of
    // its own.
    TempFolder folder(std::string("reload-") + (c.item ? std::to_string(*c.item) : "check"));
    fresh.mainScene().loadModel(c.model);
    fresh.frames(400);  // let the popup end
    if (c.item) {
      fresh.backend.pickRadio(fresh.panel(c.panel), c.id, *c.item);
    } else {
      fresh.backend.tickCheckBox(fresh.panel(c.panel), c.id);
    }
    // The reload happens within this one frame: after it, the model and its popup are already the
    // new ones.
    fresh.frame();
    ASSERT_EQ(fresh.data().models.size(), 1u);
    ASSERT_EQ(fresh.data().previews.size(), 1u);
    EXPECT_TRUE(fresh.panel(kMainPanel).button(u"bt_make").enabled);
    const Array<String> shown = fresh.popups();
    EXPECT_EQ(shown, (Array<String>{u"表示しました"}));  // as a drop of the same file says

    fresh.backend.answerSaveDialog(folder.file("app.pmd"));
    ASSERT_TRUE(fresh.mainScene().exportPmd());
    Array<std::string> args = c.convertArgs;
    args.push_back(c.model.toUTF8());
    args.push_back((folder.path / "changed.pmd").string());
    // vantrel-convert with the case's arguments gives the reference bytes; the second run, without
    // options, gives the default bytes.
    ASSERT_EQ(runConvert(args).status, 0);
    ASSERT_EQ(runConvert({c.model.toUTF8(), (folder.path / "default.pmd").string()}).status, 0);
    const std::string exported = readBytes(folder.path / "app.pmd");
    // Equal to the changed conversion and unlike the default, so the export used the reloaded
    // model and not the one loaded before the change.
    EXPECT_TRUE(exported == readBytes(folder.path / "changed.pmd"));
    EXPECT_TRUE(exported != readBytes(folder.path / "default.pmd"));
  }
}

TEST_F(Actions, ChangingAnOptionWithoutAModelLoadsNothing) {
  // With no model held the change has nothing to reload: no model appears and no popup is posted.
  app.backend.pickRadio(app.panel(kMainPanel), u"rb_deci", 0);
  app.frame();
  EXPECT_TRUE(data().models.empty());
  EXPECT_TRUE(app.popups().empty());
}

// The shown model stays, the failure is told with its reason, and the option goes back to the
// one the model was loaded with: what is shown and exported still follows the panels.
TEST_F(Actions, AFailedReloadKeepsTheShownModelAndPutsTheOptionBack) {
  app.showPanel(kInputPanel);
  TempFolder folder("reload-failed");
  const std::filesystem::path model = folder.path / "m.mqo";
  // The doll is copied to a temp path so each case can delete or replace the held model's file.
  copyDoll(model);
  scene().loadModel(folder.file("m.mqo"));
  // Lets the load's popup end, so popups() in each case holds only what the failed reload posts.
  app.frames(400);
  struct Case {
    const char* name;
    bool gone;  // else replaced by a file that is not a model
    size_t panel;
    const char16_t* id;
    Optional<uint32> item;  // none: the check box
    Array<String> popup;
  };
  const Case cases[] = {
      {"deleted, scale", true, kMainPanel, u"rb_deci", 0u, {u"オープンに失敗しました", u"ファイルがありません (m.mqo)"}},
      {"replaced, cutting", false, kInputPanel, u"rb_cutting", 0u,
       {u"ロードに失敗しました", u"MQOファイルではありません (m.mqo)"}},
      {"replaced, double-sided", false, kInputPanel, u"cb_dblface", s3d::none,
       {u"ロードに失敗しました", u"MQOファイルではありません (m.mqo)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed in every case; gone cases leave it missing, the others write non-model bytes in its
    // place.
    std::filesystem::remove(model);
    if (!c.gone) std::ofstream(model, std::ios::binary) << "PK\3\4 not a model\n";
    if (c.item) {
      app.backend.pickRadio(app.panel(c.panel), c.id, *c.item);
    } else {
      app.backend.tickCheckBox(app.panel(c.panel), c.id);
    }
    ::testing::internal::CaptureStderr();
    // The changed control is read and the reload tried in this frame; its failure line goes to
    // stderr.
    app.frame();
    EXPECT_FALSE(::testing::internal::GetCapturedStderr().empty());
    // The failed reload leaves the earlier model and its preview in place, with export still
    // enabled.
    ASSERT_EQ(data().models.size(), 1u);
    ASSERT_EQ(data().previews.size(), 1u);
    EXPECT_EQ(data().models[0].path, folder.file("m.mqo"));
    EXPECT_TRUE(makeEnabled());
    EXPECT_EQ(app.popups(), c.popup);
    // Item 1 of rb_deci (scale 0.125), item 2 of rb_cutting and an unticked double-sided box are
    // the defaults the model was loaded with; each case's changed control must be back at these.
    EXPECT_EQ(app.panel(kMainPanel).radioButton(u"rb_deci").checkedItem, 1u);
    EXPECT_EQ(app.panel(kInputPanel).radioButton(u"rb_cutting").checkedItem, 2u);
    EXPECT_FALSE(app.panel(kInputPanel).checkBox(u"cb_dblface").checked(0));
    // Lets the failure popup end before the next case changes another control.
    app.frames(400);
  }
  // what the panels show is what is exported
  std::filesystem::remove(model);
  // With the model back, the export must equal a default conversion, since every control was put
  // back to its default.
  copyDoll(model);
  app.backend.answerSaveDialog(folder.file("app.pmd"));
  ASSERT_TRUE(scene().exportPmd());
  ASSERT_EQ(runConvert({model.string(), (folder.path / "default.pmd").string()}).status, 0);
  EXPECT_TRUE(readBytes(folder.path / "app.pmd") == readBytes(folder.path / "default.pmd"));
}

// A flat-shaded triangle repeated: each face takes three vertices of its own.
void writeFlatTriangles(const std::filesystem::path& path, int faces) {
  std::ofstream out(path, std::ios::binary);
  out << "Metasequoia Document\nFormat Text Ver 1.0\n\nMaterial 1 {\n\t\"m\" col(1 1 1 1)\n}\n"
      << "Object \"flat\" {\n\tshading 0\n\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n\tface "
      << faces << " {\n";
  // Every face names the same three vertices 0, 1 and 2 with material 0; the flat shading is what
  // gives each face three vertices of its own in the converted model.
  for (int i = 0; i < faces; ++i) out << "\t\t3 V(0 1 2) M(0)\n";
  out << "\t}\n}\nEof\n";
}

TEST_F(Actions, AModelBeyondAPmdLimitIsRefusedBeforeTheSaveDialogWithItsReason) {
  TempFolder folder("beyond");
  writeFlatTriangles(folder.path / "big.mqo", 21846);  // 65538 vertices
  scene().loadModel(folder.file("big.mqo"));
  app.frames(400);
  ASSERT_TRUE(makeEnabled());
  // The limit is checked before the save dialog, so no dialog call is recorded and big.pmd never
  // appears.
  app.pushMake(folder.file("big.pmd"));
  EXPECT_TRUE(app.backend.dialogCalls().empty());
  EXPECT_FALSE(std::filesystem::exists(folder.path / "big.pmd"));
  // 21846 faces × 3 = 65538 vertices, two over the 65536 limit, shown as the figure in brackets.
  EXPECT_EQ(app.popups(), (Array<String>{u"失敗しました", u"頂点数がPMDの上限65536を超えています (65538)"}));
  // the reason is the line right under the fixed text
  const Array<s3d::TextDraw> white = app.popupDraws();
  ASSERT_EQ(white.size(), 2u);
  // The reason line sits exactly one popup line below the heading, centred on the same x.
  EXPECT_EQ(white[1].top, white[0].top + kPopupLineHeight);
  EXPECT_EQ(white[1].centerX, white[0].centerX);
}

// What the conversion leaves out follows "表示しました", what the texture names lose follows
// A read that fails (EIO, from a FUSE file system) is told with the system's reason: the load
// shows nothing, the export writes nothing.
TEST_F(Actions, AFailedReadIsToldWithTheSystemsReason) {
  TempFolder folder("read-faults");
  std::filesystem::create_directories(folder.path / "backing");
  for (const char* name : {"m.mqo", "n.mqo"}) copyDoll(folder.path / "backing" / name);
  std::ofstream(folder.path / "backing" / "n.xml") << "<model/>";
  // Only m.mqo and n.xml fail their reads through the mount; n.mqo reads normally, so its load
  // succeeds and only its settings file fails at export.
  const test::FaultMount mount(folder.path / "backing", folder.path / "in", {"m.mqo", "n.xml"});
  if (!mount.mounted()) GTEST_SKIP() << "no FUSE here (python3-fusepy, /dev/fuse and the right to mount)";

  scene().loadModel(folder.file("in/m.mqo"));
  app.frame();
  EXPECT_TRUE(data().models.empty());
  EXPECT_FALSE(makeEnabled());
  EXPECT_EQ(app.popups(), (Array<String>{u"ロードに失敗しました", u"読み込めません (入出力エラー) (m.mqo)"}));
  app.frames(400);

  // The settings box is ticked so the export reads n.xml beside the loaded n.mqo.
  app.backend.tickCheckBox(app.panel(kOutputPanel), u"cb_settings");
  app.frame();
  scene().loadModel(folder.file("in/n.mqo"));
  app.frames(400);
  // pushMake returns the text the export wrote to stderr, compared below.
  const std::string said = app.pushMake(folder.file("out.pmd"));
  // stderr carries the full path and the system's English reason; the popup gives the Japanese
  // reason with the settings file's bare name.
  EXPECT_EQ(said, "vantrel: settings file " + (folder.path / "in/n.xml").string() + " cannot be read: Input/output error\n");
  EXPECT_EQ(app.popups(), (Array<String>{u"失敗しました", u"設定ファイルを読めません (n.xml: 入出力エラー)"}));
  // The unreadable settings file stops the export before anything is written.
  EXPECT_FALSE(std::filesystem::exists(folder.path / "out.pmd"));
}

// Settings entries naming bones the model has not: one popup per kind of entry, after the
// outcome.
TEST_F(Actions, SettingsNamingBonesTheModelHasNotAreToldOncePerKind) {
  TempFolder folder("unknown-bones");
  // Model and settings file share the base name 人形, so the settings file lies beside the model
  // under the model's name.
  copyDoll(folder.path / "人形.mqo");
  std::ofstream(folder.path / "人形.xml")
      << "<model><bones><bone name=\"左足\"/><bone name=\"腕\" type=\"5\" rot-parent=\"右足\"/><bone name=\"左足\"/>"
         "</bones><iks><ik name=\"足ＩＫ\" target=\"無い\"/></iks>"
         "<frames><frame name=\"f\"><in>尻尾</in><in>肩</in></frame><hide><in>羽</in></hide></frames></model>";
  app.backend.tickCheckBox(app.panel(kOutputPanel), u"cb_settings");
  app.frame();
  scene().loadModel(folder.file("人形.mqo"));
  app.frames(400);
  app.pushMake(folder.file("out.pmd"));
  // Popups follow 「出力しました」 in the order bones, IK, display frames, each with a count and the first
  // unknown name.
  EXPECT_EQ(app.popups(), (Array<String>{u"出力しました", u"設定ファイルのボーン設定にモデルにないボーン名が 3 個あります",
                                         u"最初: \"左足\"", u"設定ファイルのIK設定にモデルにないボーン名が 1 個あります",
                                         u"最初: \"無い\"", u"設定ファイルの表示枠設定にモデルにないボーン名が 2 個あります",
                                         u"最初: \"尻尾\""}));
  // Unknown bone names are only warnings: the file is still written.
  EXPECT_TRUE(std::filesystem::exists(folder.path / "out.pmd"));
}

// A model written in another code page: one popup after 「出力しました」 names the first bone.
TEST_F(Actions, NamesInTheUserDefinedAreaAreToldOnceAfterTheExport) {
  TempFolder folder("user-defined");
  std::string mqo = "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 1 {\n\t\"m\" col(1 1 1 1)\n}\n";
  // Three objects, each with a name given as raw bytes and a single triangle; the expected popup
  // names only the first such bone, bone 1.
  for (const char* name : {"\x82\xa0", "\xf0\x40", "\xf9\xfc"})
    mqo += std::string("Object \"") + name +
           "\" {\n\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n\tface 1 {\n\t\t3 V(0 1 2) M(0)\n\t}\n}\n";
  loadWritten(folder, "m.mqo", mqo + "Eof\n");
  app.frames(400);
  EXPECT_EQ(exportPopups(folder.file("m.pmd")),
            (Array<String>{u"出力しました", u"名前にコードページ932の外字 (ユーザー定義領域) があり、読めないPMDリーダーがあります",
                           u"最初: ボーン 1 (別のコードページで書かれたファイルでは?)"}));
}

// "出力しました": one popup per kind, each line under the one before.
// A 24-bit BMP of width x height white pixels: small as a file, whatever its size on screen.
std::string whiteBmp(int32 width, int32 height) {
  // Each row is padded to a multiple of four bytes: width 2 gives 6 bytes, (6 + 3) / 4 * 4 = 8;
  // width 8193 gives 24579, padded to 24580.
  const uint32 row = (static_cast<uint32>(width) * 3 + 3) / 4 * 4;
  const uint32 pixels = row * static_cast<uint32>(height);
  std::string bmp = "BM";
  // Writes v little-endian, lowest byte first, in the given number of bytes.
  const auto put = [&bmp](uint32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  // 54 is the 14-byte file header plus the 40-byte info header; these are file size, reserved,
  // pixel offset, info header size and width.
  put(54 + pixels, 4), put(0, 4), put(54, 4), put(40, 4), put(static_cast<uint32>(width), 4);
  // Height, one plane, 24 bits per pixel, no compression, the pixel byte count and the horizontal
  // resolution.
  put(static_cast<uint32>(height), 4), put(1, 2), put(24, 2), put(0, 4), put(pixels, 4), put(2835, 4);
  // Vertical resolution, then zero palette colours and zero important colours.
  put(2835, 4), put(0, 4), put(0, 4);
  // 0xFF in every byte makes every pixel white; for 2 × 2 the file is 54 + 16 = 70 bytes.
  bmp.append(pixels, '\xFF');
  return bmp;
}

// Each image file is decoded once however many materials name it; one wider than the window
// draws is not decoded at all; each kind of trouble (missing, too large, not an image) is told
// once after the outcome.
TEST_F(Actions, TexturesNotFoundTooLargeOrUndecodableAreToldOnceAndDrawnWhite) {
  TempFolder folder("textures");
  std::ofstream(folder.path / "small.bmp", std::ios::binary) << whiteBmp(2, 2);
  // One pixel over the side limit but a single row, so the file stays near 24 KB (54 + 24580
  // bytes); the popup gives the limit as 8192 and the size as 8193 x 1.
  std::ofstream(folder.path / "wide.bmp", std::ios::binary) << whiteBmp(s3d::kMaxTextureSide + 1, 1);
  // Bytes no image decoder accepts; the popup counts this file among those that cannot be read.
  std::ofstream(folder.path / "texture.png", std::ios::binary) << "\x89PNG\r\n\x1a\n garbage, not an image";
  // A zero-byte file, the second of the two unreadable textures the popup counts.
  std::ofstream(folder.path / "empty.bmp", std::ios::binary);
  std::string model = "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 9 {\n";
  // Nine materials, each file named twice except empty.bmp; the counts are per file: gone.bmp 1,
  // wide.bmp 1, texture.png and empty.bmp 2.
  for (const char* name : {"small.bmp", "small.bmp", "wide.bmp", "wide.bmp", "gone.bmp", "gone.bmp", "texture.png",
                           "texture.png", "empty.bmp"})
    model += std::string("\t\"m\" tex(\"") + name + "\")\n";
  std::ofstream(folder.path / "m.mqo", std::ios::binary)
      << model << "}\nObject \"o\" {\n\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n"
      << "\tface 1 {\n\t\t3 V(0 1 2) M(0)\n\t}\n}\nEof\n";
  scene().loadModel(folder.file("m.mqo"));
  app.frame();
  EXPECT_EQ(app.popups(), (Array<String>{u"表示しました", u"テクスチャファイル 1 個が見つかりません (m.mqo)", u"最初: \"gone.bmp\"",
                                     u"テクスチャ 1 個が 8192×8192 ピクセルを超えるため白で表示します (m.mqo)",
                                     u"最初: \"wide.bmp\" (8193 x 1)", u"テクスチャを読めません: 2 (m.mqo)",
                                     u"最初: \"texture.png\""}));
  ASSERT_EQ(data().models.size(), 1u);
  const Array<s3d::DynamicTexture>& textures = data().models[0].textures;
  // One texture per material, failed ones included: nine.
  ASSERT_EQ(textures.size(), 9u);
  EXPECT_EQ(textures[0].width(), 2);
  // Both small.bmp materials share one decoded resource.
  EXPECT_EQ(textures[0].resource(), textures[1].resource()) << "one file, one decoded image";
  // Materials 2 to 8 (too wide, missing or unreadable) each get a plain white texture 32 pixels
  // wide instead.
  for (size_t i = 2; i < 9; ++i) EXPECT_EQ(textures[i].width(), 32) << "plain white, material " << i;
}

// A model the preview shows but no PMD file can hold is told at the load, with the figure and the
// limit the export will refuse it for.
TEST_F(Actions, AModelBeyondAPmdLimitIsToldAtTheLoad) {
  // 21,846 triangles of their own three vertices each: 65,538 vertices
  std::string triangles = "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 1 {\n\t\"m\"\n}\nObject \"o\" {\n";
  triangles += "\tvertex 65538 {\n";
  // Vertex i sits at (i % 3, i / 3, 0), so no two positions coincide; vertex 65537 lands at (2,
  // 21845, 0).
  for (int i = 0; i < 65538; ++i) triangles += "\t\t" + std::to_string(i % 3) + " " + std::to_string(i / 3) + " 0\n";
  triangles += "\t}\n\tface 21846 {\n";
  for (int f = 0; f < 21846; ++f)
    triangles += "\t\t3 V(" + std::to_string(3 * f) + " " + std::to_string(3 * f + 1) + " " + std::to_string(3 * f + 2) + ") M(0)\n";
  triangles += "\t}\n}\nEof\n";
  // 65,536 objects: one bone each, one more than a bone's 16-bit number reaches
  std::string objects = "Metasequoia Document\nFormat Text Ver 1.0\n";
  // Empty objects add bones but no vertices, so only the bone limit is crossed.
  for (int i = 0; i < 65536; ++i) objects += "Object \"b\" {\n}\n";
  objects += "Eof\n";
  const struct {
    const char* file;
    const std::string* text;
    const char16_t* reason;
  } cases[] = {
      {"vertices.mqo", &triangles, u"頂点数がPMDの上限65536を超えています (65538)"},
      {"bones.mqo", &objects, u"ボーン数がPMDの上限65535を超えています (65536)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempFolder folder("beyond");
    loadWritten(folder, c.file, *c.text);
    app.frame();
    // The load still shows the model and enables export; only the export refuses it.
    ASSERT_EQ(data().models.size(), 1u) << "still shown";
    EXPECT_TRUE(makeEnabled());
    const Array<String> shown = app.popups();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0], u"表示しました");
    // The second line names the file; the third gives the limit and the figure, the same text the
    // export shows.
    EXPECT_EQ(shown[1], u"表示しましたが、PMDには書き出せません (" + String::FromUTF8(c.file) + u")");
    EXPECT_EQ(shown[2], c.reason);
    // the export refuses it for the same reason, before the save dialog
    app.frames(400);
    app.pushMake(folder.file("out.pmd"));
    EXPECT_EQ(app.popups(), (Array<String>{u"失敗しました", c.reason}));
    EXPECT_FALSE(std::filesystem::exists(folder.path / "out.pmd"));
    app.frames(400);
  }
}

// Before a load or a reload one frame is shown with 「読み込み中…」 and the file's name over the
// scene as it stands, so a load of seconds never looks like a frozen window.
TEST_F(Actions, ALoadShowsOneFrameSayingItIsLoading) {
  const auto loadingFrame = [&](size_t presentedBefore) -> Optional<Array<String>> {
    const auto& frames = app.backend.frames();
    // Any count other than one extra presented frame gives none, which fails the caller's
    // has_value check.
    if (frames.size() != presentedBefore + 1) return s3d::none;
    Array<String> texts;
    for (const auto& d : frames.back().draw.abovePanels)
      if (const auto* t = std::get_if<s3d::TextDraw>(&d); t && t->color.r == 255) texts.push_back(t->text);
    return texts;
  };
  size_t presented = app.backend.frames().size();
  // loadModel presents its notice frame itself, before any app.frame call.
  scene().loadModel(fixture("two_lights.mqo"));
  const Optional<Array<String>> first = loadingFrame(presented);
  ASSERT_TRUE(first.has_value()) << "exactly one frame presented by the load";
  EXPECT_EQ(*first, (Array<String>{u"読み込み中…", u"two_lights.mqo"}));
  // The notice frame still draws the grid lines, so the notice lies over the scene.
  EXPECT_FALSE(app.backend.lastFrame().draw.lines.empty()) << "over the scene: the grid";
  app.frame();
  ASSERT_EQ(data().models.size(), 1u);

  // a reload keeps the model on screen under the notice, and the popups already shown
  presented = app.backend.frames().size();
  app.showPanel(kInputPanel);
  // Counted again after showPanel, so only the frames from the pick onwards are counted.
  presented = app.backend.frames().size();
  app.backend.pickRadio(app.panel(kInputPanel), u"rb_cutting", 0);
  app.frame();
  const auto& frames = app.backend.frames();
  ASSERT_EQ(frames.size(), presented + 2) << "the frame's own and the loading one";
  const s3d::FrameDraw& reloading = frames[presented + 1].draw;
  EXPECT_FALSE(reloading.meshes.empty()) << "the model as it was";
  Array<String> texts;
  for (const auto& d : reloading.abovePanels)
    if (const auto* t = std::get_if<s3d::TextDraw>(&d); t && t->color.r == 255) texts.push_back(t->text);
  ASSERT_GE(texts.size(), 2u);
  // The notice is the last two texts; the first load's popup line comes before them.
  EXPECT_EQ(Array<String>(texts.end() - 2, texts.end()), (Array<String>{u"読み込み中…", u"two_lights.mqo"}));
  EXPECT_EQ(texts.front(), u"表示しました") << "the first load's popup, still shown";
}

TEST_F(Actions, WhatIsLeftOutIsToldAfterTheOutcome) {
  TempFolder folder("left-out");
  // cut.mqo ends inside the second object's vertex block; its one face names material 4 while only
  // material 0 exists, so no triangle survives.
  loadWritten(folder, "cut.mqo",
              "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 1 {\n\t\"m\" tex(\"tex\\miku_xx_tx_head_01_b.bmp\")\n}\n"
              "Object \"box\" {\n\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n\tface 1 {\n\t\t3 V(0 1 2) M(4)\n\t}\n}\n"
              "Object \"arm\" {\n\tvertex 3 {\n");
  app.frame();
  EXPECT_EQ(app.popups(), (Array<String>{u"表示しました", u"ファイルが \"Eof\" の前で途切れています (cut.mqo)",
                                     u"途切れる前の 1 個のオブジェクトだけを変換しました",
                                     u"材質のない面・材質番号が範囲外の面 1 個は変換されません (cut.mqo)",
                                     u"最初: オブジェクト \"box\" の面 0", u"モデルが空です (三角形がひとつもありません) (cut.mqo)",
                                     u"テクスチャファイル 1 個が見つかりません (cut.mqo)",
                                     u"最初: \"tex\\miku_xx_tx_head_01_b.bmp\""}));
  Array<double> tops;
  for (const s3d::TextDraw& t : app.popupDraws()) tops.push_back(t.top);
  // Eight popup lines across four kinds, each exactly one line height below the one before.
  ASSERT_EQ(tops.size(), 8u);
  for (size_t i = 1; i < tops.size(); ++i) EXPECT_EQ(tops[i], tops[i - 1] + kPopupLineHeight) << i;

  app.frames(400);
  // "tex\miku_xx_tx_head" is 19 bytes, the 20-byte field keeping its last byte free.
  EXPECT_EQ(exportPopups(folder.file("cut.pmd")), (Array<String>{u"出力しました", u"テクスチャ名 1 個がPMDの20バイトに収まらず切り詰められました",
                                     u"最初: \"tex\\miku_xx_tx_head_01_b.bmp\" → \"tex\\miku_xx_tx_head\"",
                                     u"テクスチャ名 1 個にフォルダかドライブ名が含まれています",
                                     u"PMDはテクスチャを同じフォルダから読みます (最初: \"tex\\miku_xx_tx_head_01_b.bmp\")"}));
}

// Settings values no PMD reader can use fail like a limit: "失敗しました" and the reason, before
// the save dialog.
TEST_F(Actions, SettingsNoReaderCanUseAreRefusedBeforeTheSaveDialog) {
  const struct {
    const char* what;
    const char* xml;
    const char16_t* reason;  // the popup's second line; null: only that there is one
  } cases[] = {
      {"shape 3", "<model><bones><bone name=\"腕\" type=\"1\"><rigid name=\"r\" shape=\"3\"/></bone></bones></model>",
       u"剛体 0 (r) の shape 3 はPMDで使えない値です (0〜2)"},
      {"calc 3", "<model><bones><bone name=\"腕\" type=\"1\"><rigid name=\"r\" calc=\"3\"/></bone></bones></model>",
       u"剛体 0 (r) の calc 3 はPMDで使えない値です (0〜2)"},
      {"group 16", "<model><bones><bone name=\"腕\" type=\"1\"><rigid name=\"r\" group=\"16\"/></bone></bones></model>",
       u"剛体 0 (r) の group 16 はPMDで使えない値です (0〜15)"},
      {"bone type 10", "<model><bones><bone name=\"肩\" type=\"10\"/></bones></model>",
       u"ボーン 1 (肩) の type 10 はPMDで使えない値です (0〜9)"},
      {"two root elements", "<model/><model/>", nullptr},
  };
  // The settings box is ticked once for every case; each case writes its own 人形.xml beside a fresh
  // copy of the doll.
  app.backend.tickCheckBox(app.panel(kOutputPanel), u"cb_settings");
  app.frame();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder("refused");
    copyDoll(folder.path / "人形.mqo");
    std::ofstream(folder.path / "人形.xml") << c.xml;
    scene().loadModel(folder.file("人形.mqo"));
    app.frames(400);
    // The dialog count is taken before the push, so the check below sees whether this push opened
    // one.
    const size_t dialogs = app.backend.dialogCalls().size();
    app.pushMake(folder.file("out.pmd"));
    EXPECT_EQ(app.backend.dialogCalls().size(), dialogs) << "no save dialog";
    EXPECT_FALSE(std::filesystem::exists(folder.path / "out.pmd"));
    const Array<String> shown = app.popups();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], u"失敗しました");
    // For the ill-formed XML only the heading and the line count are checked.
    if (c.reason) {
      EXPECT_EQ(shown[1], c.reason);
    }
    app.frames(400);
  }
}

// Each kind of loss in the document is told after "表示しました", in one popup.
TEST_F(Actions, WhatTheDocumentLosesIsToldInJapanese) {
  const std::string head = "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 1 {\n\t\"m\"\n}\n";
  const std::string triangle = "\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n";
  // One object "a" holding one triangle on material 0.
  const std::string face = "Object \"a\" {\n" + triangle + "\tface 1 {\n\t\t3 V(0 1 2) M(0)\n\t}\n}\n";
  const struct {
    const char* what;
    std::string model;
    Array<String> popups;  // after "表示しました", each naming the file
  } cases[] = {
      {"no \"Eof\"", head + face,
       {u"ファイルに \"Eof\" がありません (途切れている?) (m.mqo)", u"読めた 1 個のオブジェクトだけを変換しました"}},
      {"only the header", "Metasequoia Document",
       {u"ファイルに \"Eof\" がありません (途切れている?) (m.mqo)", u"読めた 0 個のオブジェクトだけを変換しました",
        u"モデルが空です (三角形がひとつもありません) (m.mqo)"}},
      {"ending on a BVertex line", head + face + "Object \"bin\" {\n\tBVertex 3 {",
       {u"オブジェクト \"bin\" はバイナリ頂点 (BVertex) です (m.mqo)", u"これ以降のオブジェクトは変換されません (変換したのは 1 個)"}},
      {"a blank line among the vertices",
       head + "Object \"a\" {\n\tvertex 3 {\n\t\t0 0 0\n\n\t\t1 0 0\n\t\t0 1 0\n\t}\n\tface 1 {\n\t\t3 V(0 1 2) M(0)\n\t}\n}\nEof\n",
       {u"行数が宣言と違う頂点・面のブロックが 1 個あります (m.mqo)", u"最初: オブジェクト \"a\" の頂点 (宣言 3、4 行)"}},
      {"a vertex number out of range",
       head + "Object \"a\" {\n" + triangle + "\tface 2 {\n\t\t3 V(0 1 2) M(0)\n\t\t3 V(0 1 9) M(0)\n\t}\n}\nEof\n",
       {u"範囲外の頂点番号を持つ面 1 個は変換されません (m.mqo)", u"最初: オブジェクト \"a\" の面 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder("document-losses");
    loadWritten(folder, "m.mqo", c.model);
    app.frame();
    // The expected list is 「表示しました」 followed by the case's own lines.
    Array<String> expected = {u"表示しました"};
    expected.insert(expected.end(), c.popups.begin(), c.popups.end());
    EXPECT_EQ(app.popups(), expected);
    app.frames(400);
  }
}

// Names cut to their fields are told after "出力しました", and bones that end alike once more.
TEST_F(Actions, CutNamesAreToldAfterTheExport) {
  TempFolder folder("cut-names");
  // The file name becomes the model name: "SimpleModelVertexColor" is 22 bytes, cut to 19; the two
  // bones differ only after byte 19, so both become "abcdefghijklmnopqrs", one clash.
  loadWritten(folder, "SimpleModelVertexColor.mqo",
              "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 1 {\n\t\"m\"\n}\nObject \"a\" {\n\tvertex 3 {\n"
              "\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n\tface 1 {\n\t\t3 V(0 1 2) M(0)\n\t}\n}\n"
              "Object \"abcdefghijklmnopqrs-left\" {\n}\nObject \"abcdefghijklmnopqrs-right\" {\n}\nEof\n");
  app.frames(400);
  EXPECT_EQ(exportPopups(folder.file("out.pmd")), (Array<String>{u"出力しました", u"モデル名 1 個がPMDの20バイトに収まらず切り詰められました",
                                     u"最初: \"SimpleModelVertexColor\" → \"SimpleModelVertexCo\"",
                                     u"ボーン名 2 個がPMDの20バイトに収まらず切り詰められました",
                                     u"最初: \"abcdefghijklmnopqrs-left\" → \"abcdefghijklmnopqrs\"",
                                     u"切り詰めで別のボーンと同じ名前になったボーン 1 個",
                                     u"モーションや設定ファイルで区別できません (最初: \"abcdefghijklmnopqrs-left\" と "
                                     u"\"abcdefghijklmnopqrs-right\" → \"abcdefghijklmnopqrs\")"}));
}

TEST_F(Actions, ThreeDroppedFilesLoadInOrderWithOnePopupEach) {
  // Three files in one drop, handled in list order within one frame; the last one fails, so no
  // model is left.
  app.backend.dropFiles({fixture("two_lights.mqo"), fixture("missing.mqo"), fixture("not_mqo.mqo")});
  app.frame();
  EXPECT_TRUE(data().models.empty());
  EXPECT_FALSE(makeEnabled());
  // each names the file it is about
  EXPECT_EQ(app.popups(), (Array<String>{u"表示しました (two_lights.mqo)", u"オープンに失敗しました", u"ファイルがありません (missing.mqo)",
                                     u"ロードに失敗しました", u"MQOファイルではありません (not_mqo.mqo)"}));
  // the popups stay readable: each line right under the one before
  const auto texts = app.lastTexts();
  // Five popup lines make ten texts.
  ASSERT_EQ(texts.size(), 10u);
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].centerX, texts[0].centerX);
    if (i % 2 == 1) {
      // Odd entries step down from 100 by one popup line: i = 1 at 100, i = 9 at 100 + 4 lines.
      EXPECT_EQ(texts[i].top, 100.0 + static_cast<double>(i / 2 * kPopupLineHeight)) << i;
    }
  }

  app.frames(400);
  // Here the last file loads, so it is the one held.
  app.backend.dropFiles({fixture("missing.mqo"), fixture("not_mqo.mqo"), fixture("no_lights.mqo")});
  app.frame();
  ASSERT_EQ(data().models.size(), 1u);
  EXPECT_EQ(data().models[0].path, fixture("no_lights.mqo"));
  EXPECT_TRUE(makeEnabled());
  EXPECT_EQ(app.popups().back(), u"表示しました (no_lights.mqo)");
}

TEST_F(Actions, OpenDialogAnswerIsLoaded) {
  app.backend.answerOpenDialog(fixture("no_lights.mqo"));
  // bt_open asks the open dialog, whose queued answer is loaded; bt_clear then drops model and
  // preview.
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
  // Each row pairs panel choices with the vantrel-convert arguments expected to give the same
  // bytes: rb_deci 0 goes with --scale 1, 2 with --scale 0.1.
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

    fresh.pushMake(folder.file("app.pmd"));
    // The last recorded dialog call is the save dialog the make button opened.
    const auto& call = fresh.backend.dialogCalls().back();
    EXPECT_EQ(call.kind, s3d::HeadlessBackend::DialogKind::Save);
    EXPECT_EQ(call.filters, (Array<s3d::FileFilter>{{u"pmdファイル(*.pmd)", u"*.pmd"}}));
    EXPECT_EQ(call.title, u"名前をつけて保存");
    // The save dialog opens with no default path.
    EXPECT_EQ(call.defaultPath, u"");

    Array<std::string> args = c.convertArgs;
    args.push_back(dollPath().toUTF8());
    args.push_back((folder.path / "tool.pmd").string());
    ASSERT_EQ(runConvert(args).status, 0);
    const std::string written = readBytes(folder.path / "app.pmd");
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(written, readBytes(folder.path / "tool.pmd"));

    const Array<String> shown = fresh.popups();
    // the doll's settings name a bone it has not, and its IK chain keeps a link off its
    // target's way to the root: warnings to show
    const Array<String> warned = {u"設定ファイルのボーン設定にモデルにないボーン名が 1 個あります", u"最初: \"ない骨\"",
                                  u"IKのリンク 1 個がターゲットの親をたどった先にありません",
                                  u"最初: IK \"足ＩＫ\" のリンク \"ひざ\" (ターゲット \"足首\")"};
    // With settings the last five popups are 「出力しました」 and the doll's four warning lines; without,
    // 「出力しました」 is last.
    ASSERT_GE(shown.size(), c.settings ? 5u : 1u);
    if (c.settings) {
      EXPECT_EQ(shown[shown.size() - 5], u"出力しました");
      EXPECT_EQ(Array<String>(shown.end() - 4, shown.end()), warned);
    } else {
      EXPECT_EQ(shown.back(), u"出力しました");
    }
  }
}

TEST_F(Actions, SideFilesChangeTheExportOnlyWhenChecked) {
  TempFolder folder("side-files");
  scene().loadModel(dollPath());
  app.backend.answerSaveDialog(folder.file("plain.pmd"));
  // First export with both side-file boxes unticked; both are ticked before the next two.
  EXPECT_TRUE(scene().exportPmd());
  app.backend.tickCheckBox(app.panel(kOutputPanel), u"cb_settings");
  app.backend.tickCheckBox(app.panel(kOutputPanel), u"cb_comment");
  app.frame();
  app.backend.answerSaveDialog(folder.file("side.pmd"));
  EXPECT_TRUE(scene().exportPmd());
  app.backend.answerSaveDialog(folder.file("again.pmd"));
  EXPECT_TRUE(scene().exportPmd());
  // Ticking the boxes changes the bytes; a second export with the same boxes gives the same bytes
  // again.
  EXPECT_NE(readBytes(folder.path / "plain.pmd"), readBytes(folder.path / "side.pmd"));
  EXPECT_EQ(readBytes(folder.path / "side.pmd"), readBytes(folder.path / "again.pmd"));
}

// A side file that exists but cannot be used fails before the save dialog; an absent one is
// passed over without a word (the boxes may stay checked for every model).
TEST_F(Actions, SideFileProblems) {
  TempFolder folder("side-problems");
  copyDoll(folder.path / "人形.mqo");
  app.backend.tickCheckBox(app.panel(kOutputPanel), u"cb_settings");
  app.backend.tickCheckBox(app.panel(kOutputPanel), u"cb_comment");
  app.frame();
  scene().loadModel(folder.file("人形.mqo"));
  app.frame();

  // The copied doll has no side files beside it, so the export goes ahead and says nothing of
  // them.
  app.pushMake(folder.file("absent.pmd"));
  EXPECT_EQ(app.popups(), (Array<String>{u"表示しました", u"出力しました"})) << "nothing said of the absent files";
  EXPECT_TRUE(std::filesystem::exists(folder.path / "absent.pmd"));

  std::ofstream(folder.path / "人形.xml") << "<model>\n<bones>\n</model>\n";
  const size_t dialogs = app.backend.dialogCalls().size();
  const std::string err = app.pushMake(folder.file("broken.pmd"));
  EXPECT_EQ(app.backend.dialogCalls().size(), dialogs) << "no save dialog";
  EXPECT_EQ(app.popups(), (Array<String>{u"表示しました", u"出力しました", u"失敗しました", u"設定ファイルを読めません (人形.xml の 3 行目)"}));
  EXPECT_FALSE(std::filesystem::exists(folder.path / "broken.pmd"));
  // stderr carries the XML parser's own message with the line number.
  EXPECT_EQ(err, "vantrel: settings file " + folder.path.string() +
                     "/人形.xml is not well-formed: Start-end tags mismatch at line 3\n");
}

TEST_F(Actions, ACancelledOrUnwritableSaveWritesNothing) {
  TempFolder folder("cancel");
  scene().loadModel(dollPath());
  // With no answer queued the dialog returns nothing, which counts as a cancel.
  app.backend.pushButton(app.panel(kMainPanel), u"bt_make");  // no answer: cancelled
  app.frame();
  // The temp folder stays empty: a cancelled save writes nothing.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path));
  EXPECT_EQ(app.backend.dialogCalls().size(), 1u);
  EXPECT_EQ(app.popups(), (Array<String>{u"表示しました"}));  // the cancel posts nothing

  std::ofstream(folder.path / "file.txt") << "x";
  // A path that runs through a regular file cannot be created; file.txt keeps its single byte.
  app.backend.answerSaveDialog(folder.file("file.txt/out.pmd"));
  EXPECT_FALSE(scene().exportPmd());
  EXPECT_EQ(readBytes(folder.path / "file.txt"), "x");
  app.frame();
  EXPECT_EQ(app.popups(), (Array<String>{u"表示しました", u"失敗しました",
                                     u"ファイルを作れません (パスの途中にフォルダーでないものがあります)"}));
}

TEST_F(Actions, ExportingReplacesAnExistingFileWhole) {
  TempFolder folder("replace");
  const std::filesystem::path target = folder.path / "old.pmd";
  // The old file is far larger than any export, so the size check shows it was replaced whole and
  // not written over in place.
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
  // The drop is only handled on the next frame, the one in which the make button is pushed; the
  // export must use the dropped model.
  app.backend.dropFiles({fixture("no_lights.mqo")});
  app.pushMake(folder.file("out.pmd"));
  ASSERT_EQ(runConvert({testing::fixture("no_lights.mqo").toUTF8(), (folder.path / "tool.pmd").string()}).status, 0);
  EXPECT_EQ(readBytes(folder.path / "out.pmd"), readBytes(folder.path / "tool.pmd"));
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

TEST_F(Actions, TheSaveDialogCannotPickTheModelOrItsSideFiles) {
  TempFolder folder("same-file");
  copyDoll(folder.path / "m.mqo");
  // m.xml beside m.mqo is the model's settings file once the settings box is ticked.
  std::filesystem::copy_file(std::string(VANTREL_FIXTURES_DIR) + "/pmd/doll/doll.xml", folder.path / "m.xml");
  app.backend.tickCheckBox(app.panel(kOutputPanel), u"cb_settings");
  app.frame();
  scene().loadModel(folder.file("m.mqo"));
  app.frame();
  const std::string model = readBytes(folder.path / "m.mqo");
  const std::string settings = readBytes(folder.path / "m.xml");
  const struct {
    const char* picked;
    const char16_t* reason;
  } cases[] = {{"m.mqo", u"入力のモデルには書き出せません"},
               {"m.xml", u"モデルの設定ファイルやコメントファイルには書き出せません"}};
  for (const auto& c : cases) {
    // Picking an input as the output fails with the reason for that kind; the checks below show
    // both inputs unchanged.
    app.pushMake(folder.file(c.picked));
    const Array<String> shown = app.popups();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2], u"失敗しました") << c.picked;
    EXPECT_EQ(shown.back(), c.reason);
  }
  EXPECT_EQ(readBytes(folder.path / "m.mqo"), model);
  EXPECT_EQ(readBytes(folder.path / "m.xml"), settings);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), std::filesystem::directory_iterator()), 3);  // with the texture
}

// A Shift-JIS named model from a Windows archive, dropped as the desktop hands its bytes over.
TEST_F(Actions, ADroppedNameThatIsNotUTF8LoadsAndExportsUnderItsOwnBytes) {
  TempFolder folder("shift-jis");
  const std::string model(test::kShiftJisModel);
  copyDoll(folder.path / (model + ".mqo"));
  // The path is handed over in its native bytes, which here are not valid UTF-8.
  app.backend.dropFiles({String::FromNative((folder.path / (model + ".mqo")).string())});
  app.frame();
  EXPECT_EQ(app.popups(), (Array<String>{u"表示しました"}));
  ASSERT_EQ(data().models.size(), 1u);

  const std::string output = model + "_\x83\x7E.pmd";
  app.backend.answerSaveDialog(String::FromNative((folder.path / output).string()));
  ASSERT_TRUE(scene().exportPmd());
  const std::string written = readBytes(folder.path / output);
  // Bytes 7 to 13 hold the model name and a zero; the name is the file's base name in its own
  // bytes.
  EXPECT_EQ(written.substr(7, 7), model + '\0') << "the model name モデル";
  ASSERT_EQ(runConvert({(folder.path / (model + ".mqo")).string(), (folder.path / "tool.pmd").string()}).status, 0);
  EXPECT_EQ(written, readBytes(folder.path / "tool.pmd"));
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// The table vantrel-convert refuses, picked in the save dialog.
TEST_F(Actions, TheSaveDialogCannotReachTheModelOrItsSideFilesWhateverThePathSays) {
  TempFolder folder("hostile");
  // Lays out inputs and outputs so that each case's output path leads to the input model or one of
  // its side files.
  test::makeHostileLayout(folder.path, std::filesystem::path(VANTREL_FIXTURES_DIR) / "pmd/doll");
  app.backend.tickCheckBox(app.panel(kOutputPanel), u"cb_settings");
  app.backend.tickCheckBox(app.panel(kOutputPanel), u"cb_comment");
  app.frame();
  const std::filesystem::path w = folder.path / "w";
  for (const test::HostileOutput& c : test::hostileOutputs(folder.path)) {
    SCOPED_TRACE(c.what);
    scene().loadModel(String::FromUTF8((w / c.input).string()));
    ASSERT_EQ(data().models.size(), 1u);
    // The whole tree is recorded before the export and must be identical after the refusal.
    const auto before = test::treeContents(folder.path);
    const std::string err = app.pushMake(String::FromUTF8((w / c.output).string()));
    const Array<String> shown = app.popups();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2], u"失敗しました");
    EXPECT_EQ(shown.back(), c.isModel ? u"入力のモデルには書き出せません"
                                      : u"モデルの設定ファイルやコメントファイルには書き出せません");
    // stderr says whether the output was the input model or a side file.
    EXPECT_NE(err.find(c.isModel ? ": it is the input model" : ": it is a side file read"), std::string::npos) << err;
    EXPECT_EQ(test::treeContents(folder.path), before) << "nothing written, no folder left";
  }
}

// ソ, 表, 能 and 十 end in the byte of "\": such a model opens from the open dialog and from a
// drop, finds its settings file, and is written under the very bytes picked.
TEST_F(Actions, NamesWithABackslashByteOpenFromTheDialogAndADrop) {
  const std::filesystem::path doll = std::filesystem::path(VANTREL_FIXTURES_DIR) / "pmd/doll";
  for (const test::ShiftJisName& name : test::kBackslashByteNames) {
    for (const bool dropped : {false, true}) {
      const std::string bytes(name.bytes);
      SCOPED_TRACE(String(name.text).toUTF8() + (dropped ? " dropped" : " from the dialog"));
      AppHarness fresh;
      fresh.startMainScene();
      TempFolder folder(dropped ? "sjis-drop" : "sjis-dialog");
      // The folder and both files are named by the raw bytes, so the byte appears in a folder name
      // and in file names.
      std::filesystem::create_directory(folder.path / bytes);
      copyDoll(folder.path / bytes / (bytes + ".mqo"));
      std::filesystem::copy_file(doll / "doll.xml", folder.path / bytes / (bytes + ".xml"));
      const String model = String::FromNative((folder.path / bytes / (bytes + ".mqo")).string());
      if (dropped) {
        fresh.backend.dropFiles({model});
      } else {
        fresh.backend.answerOpenDialog(model);
        fresh.backend.pushButton(fresh.panel(kMainPanel), u"bt_open");
      }
      fresh.frame();
      ASSERT_EQ(fresh.data().models.size(), 1u);

      // The output goes one folder deeper, into a folder of the same bytes that does not exist
      // before the export.
      const std::filesystem::path output = folder.path / bytes / bytes / (bytes + ".pmd");
      fresh.backend.answerSaveDialog(String::FromNative(output.string()));
      ASSERT_TRUE(fresh.mainScene().exportPmd());
      EXPECT_EQ(readBytes(output).substr(7, bytes.size() + 1), bytes + '\0') << "named " << String(name.text).toUTF8();
      // The temp folder still holds only the byte-named folder: nothing was written anywhere else.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), std::filesystem::directory_iterator()), 1);

      // With settings ticked, the same path is written again; the model name now comes from the
      // settings file beside the model.
      fresh.backend.tickCheckBox(fresh.panel(kOutputPanel), u"cb_settings");
      fresh.frame();
      fresh.backend.answerSaveDialog(String::FromNative(output.string()));
      ASSERT_TRUE(fresh.mainScene().exportPmd());
      EXPECT_EQ(readBytes(output).substr(7, 10), std::string("\x83\x65\x83\x58\x83\x67\x90\x6C\x8C\x60"))
          << "テスト人形 from the settings file beside it";
    }
  }
}

// The system's reason, on the line under 「失敗しました」 and on stderr.
TEST_F(Actions, AFullDiskOrAReadOnlyFolderGivesTheSystemsReason) {
  TempFolder folder("system-reason");
  test::SmallMount full(folder.path / "full", "size=64k");
  // Two 64 KiB tmpfs mounts, the second read-only.
  test::SmallMount readOnly(folder.path / "read-only", "size=64k", MS_RDONLY);
  if (!full.mounted() || !readOnly.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  std::ofstream(folder.path / "full/filler") << std::string(128 * 1024, 'f');  // as much as fits
  scene().loadModel(dollPath());
  const struct {
    const char* output;
    const char16_t* reason;
    const char* english;
  } cases[] = {
      {"full/out.pmd", u"書き込めません (ディスクがいっぱいです)", ": No space left on device\n"},
      {"read-only/out.pmd", u"ファイルを作れません (読み取り専用のファイルシステムです)",
       ": cannot create the file: Read-only file system\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    app.backend.answerSaveDialog(folder.file(c.output));
    ::testing::internal::CaptureStderr();
    // The export reports failure; stderr gives "cannot write", the path and the system's English
    // reason.
    EXPECT_FALSE(scene().exportPmd());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vantrel: cannot write " + (folder.path / c.output).string() + c.english);
    app.frame();
    const Array<String> shown = app.popups();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2], u"失敗しました");
    EXPECT_EQ(shown.back(), c.reason);
  }
}

}  // namespace
}  // namespace vantrel
