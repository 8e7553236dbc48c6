// The desktop backend's pieces that need no window: the dialog program's arguments and answers,
// file patterns, the camera.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/desktop/desktop_backend.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/file_pattern.h"
#include "platform/desktop/launch.h"
#include "platform/desktop/renderer.h"
#include "platform/kit/system.h"
#include "tests/support/shift_jis_names.h"
#include "tests/support/temp_dir.h"

namespace {

using s3d::ColorF;
using s3d::DialogFailureKind;
using s3d::FileFilter;
using s3d::desktop::ColorDialogArguments;
using s3d::desktop::FileDialogArguments;
using s3d::desktop::MatchesFilePattern;
using s3d::desktop::ParseDialogColor;
using s3d::desktop::RunDialog;
using s3d::desktop::SplitFilePatterns;
using Args = std::vector<std::string>;

// The expected list shows FileDialogArguments' order: program path, the verb ("open" because the
// save flag is false), --parent from the window id, --title, then a --filter and --pattern pair
// for each filter in the order given. An empty folder gives no --filename, and the pattern "*.*"
// comes out as "*".
TEST(DialogArguments, OpenDialogPassesFiltersTitleAndParentAsSeparateArguments) {
  const auto args =
      FileDialogArguments("/bin/vantrel-dialog", false, {{u"Model(*.mqo)", u"*.mqo"}, {u"All", u"*.*"}}, u"", u"開く", 4194305);
  const Args expected{"/bin/vantrel-dialog", "open",          "--parent=4194305",    "--title=開く",
                      "--filter=Model(*.mqo)", "--pattern=*.mqo", "--filter=All", "--pattern=*"};
  EXPECT_EQ(args, expected);
}

// The save flag set to true selects the "save" verb. A window id of 0 leaves out --parent
// altogether.
TEST(DialogArguments, SaveDialogWithoutAnX11Window) {
  const auto args = FileDialogArguments("d", true, {{u"pmdファイル(*.pmd)", u"*.pmd"}}, u"", u"名前をつけて保存", 0);
  const Args expected{"d", "save", "--title=名前をつけて保存", "--filter=pmdファイル(*.pmd)", "--pattern=*.pmd"};
  EXPECT_EQ(args, expected);
}

// Each value must come back as exactly one element, byte for byte, with no quoting added. That
// holds for the shell characters, the quote and backquotes in the title, and the native folder
// bytes passed through --filename. The pattern text "*.x; *.y;;" splits at semicolons into two
// trimmed patterns, and its empty pieces are dropped.
TEST(DialogArguments, ShellCharactersAndShiftJisBytesStayInsideOneArgument) {
  const std::string folder = "/tmp/$(rm -rf ~)/ a'b/" + std::string(vantrel::test::kShiftJisModel);
  const auto args =
      FileDialogArguments("d", false, {{u"a;b", u"*.x; *.y;;"}}, s3d::String::FromNative(folder), u"t\"`x`", 0);
  const Args expected{"d",          "open",          "--title=t\"`x`", "--filename=" + folder, "--filter=a;b",
                      "--pattern=*.x", "--pattern=*.y"};
  EXPECT_EQ(args, expected);
}

TEST(DialogArguments, ColorDialogStartsOnTheColourGiven) {
  // Each channel is scaled by 255: 0.6 gives 153, 0.2 gives 51 and 0.4 gives 102. No title is
  // passed, so the title in the expected list is supplied by ColorDialogArguments itself.
  const auto args = ColorDialogArguments("d", ColorF(0.6, 0.2, 0.4), 7);
  const Args expected{"d", "color", "--parent=7", "--title=色の設定", "--color=rgb(153,51,102)"};
  EXPECT_EQ(args, expected);
}

// Matching works on the name's bytes and ignores the case of ASCII letters, so box.MQO matches
// "*.mqo". The pattern is anchored at both ends, so ".mqo.bak" fails. "*" accepts bytes that are
// not UTF-8, and several stars must each find their place, so "xaxxbxxx" fails for lack of a final
// "c".
TEST(FilePatterns, MatchTheBytesOfTheName) {
  struct Case {
    std::string pattern, name;
    bool matches;
  };
  // The Shift_JIS bytes are used unchanged, so the match has to work on names that are not UTF-8.
  const std::string miku(vantrel::test::kShiftJisMiku.bytes);
  const Case cases[] = {
      {"*.mqo", miku + ".mqo", true},
      {"*.mqo", "box.MQO", true},  // as on Windows
      {"*.mqo", "box.mqo.bak", false},
      {"*.mqo", "mqo", false},
      {"*.pmd", std::string(vantrel::test::kBackslashByteNames[0].bytes) + ".pmd", true},
      {"*", "\xFF\xFE", true},
      {"?.mqo", "a.mqo", true},
      {"*a*b*c", "xaxxbxxxc", true},
      {"*a*b*c", "xaxxbxxx", false},
      {"*.mqo", std::string(200, '*') + ".mq", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesFilePattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  // SplitFilePatterns trims blanks around each piece and splits at semicolons. It turns "*.*" into
  // "*" and gives {"*"} for an empty string.
  EXPECT_EQ(SplitFilePatterns(" *.mqo ;*.*"), (Args{"*.mqo", "*"}));
  EXPECT_EQ(SplitFilePatterns(""), (Args{"*"}));
}

// A stand-in dialog program that writes the bytes of a file and ends as told.
class StandInDialog {
 public:
  // The script prints the "answer" file from its own folder and then runs the ending command. Each
  // case thus controls both the bytes on the dialog's output and how it exits. owner_all lets the
  // script be executed.
  StandInDialog(std::string_view answer, std::string_view ending) {
    dir_.write("answer", answer);
    dir_.write("dialog", "#!/bin/sh\ncat \"$(dirname \"$0\")/answer\"\n" + std::string(ending) + "\n");
    std::filesystem::permissions(dir_.file("dialog"), std::filesystem::perms::owner_all);
  }
  s3d::desktop::DialogRun run() const { return RunDialog({dir_.file("dialog").string(), "open"}, [] {}); }

 private:
  vantrel::test::TempDir dir_;
};

// Each answer ends with one NUL byte. RunDialog must return exactly the bytes before it, so
// spaces, line feeds and non-UTF-8 bytes all come back intact.
TEST(DialogAnswers, ThePathComesBackAsItsBytes) {
  const std::string names[] = {
      "/models/" + std::string(vantrel::test::kShiftJisMiku.bytes) + ".mqo",  // not UTF-8
      "/models/" + std::string(vantrel::test::kBackslashByteNames[3].bytes) + "/a.mqo",
      "/my models/ a  b .mqo ",                                                // spaces
      "/models/two\nlines\n.mqo",                                            // line feeds inside
      "/models/モデル.mqo",
  };
  for (const std::string& name : names) {
    const auto run = StandInDialog(name + std::string(1, '\0'), "exit 0").run();
    ASSERT_TRUE(run.answer.has_value()) << name;
    EXPECT_EQ(*run.answer, name);
    EXPECT_FALSE(run.failure.has_value());
  }
}

// Each case ties how the script ends to what RunDialog reports. Exit 1 with no output is a cancel
// with neither answer nor failure. A path without its closing NUL under exit 0 is an Ended failure
// about the cut answer. A kill by signal 9, or exit 2, is an Ended failure naming the signal or
// status. Exit 3 gives the NoDisplay kind.
TEST(DialogAnswers, ACancelIsSilentAndAFailureSaysWhy) {
  struct Case {
    std::string answer, ending;
    bool failed;
    DialogFailureKind kind;
    // reason holds only a piece of the expected text; it is looked for with find.
    std::string reason;  // part of it
  };
  const Case cases[] = {
      {"", "exit 1", false, {}, ""},
      {"/models/cut-off", "exit 0", true, DialogFailureKind::Ended, "in the middle of its answer"},
      {"", "kill -9 $$", true, DialogFailureKind::Ended, "ended by signal 9"},
      {"", "exit 3", true, DialogFailureKind::NoDisplay, "cannot open the display"},
      {"", "exit 2", true, DialogFailureKind::Ended, "exit status 2"},
  };
  for (const Case& c : cases) {
    const auto run = StandInDialog(c.answer, c.ending).run();
    EXPECT_FALSE(run.answer.has_value()) << c.ending;
    ASSERT_EQ(run.failure.has_value(), c.failed) << c.ending;
    if (!c.failed) continue;
    EXPECT_EQ(run.failure->kind, c.kind) << c.ending;
    EXPECT_NE(run.failure->reason.toUTF8().find(c.reason), std::string::npos) << run.failure->reason.toUTF8();
  }
}

// A path with no file behind it gives NotInstalled. Once a file exists there without execute
// permission, the same call gives CannotStart.
TEST(DialogAnswers, AMissingOrUnstartableProgramIsAFailure) {
  const vantrel::test::TempDir dir;
  auto run = RunDialog({dir.file("vantrel-dialog").string(), "open"}, [] {});
  ASSERT_TRUE(run.failure.has_value());
  EXPECT_EQ(run.failure->kind, DialogFailureKind::NotInstalled);
  dir.write("vantrel-dialog", "not a program");  // not executable
  run = RunDialog({dir.file("vantrel-dialog").string(), "open"}, [] {});
  ASSERT_TRUE(run.failure.has_value());
  EXPECT_EQ(run.failure->kind, DialogFailureKind::CannotStart);
}

// Without xdg-open on the PATH the failure names the package that brings it.
TEST(Launcher, AMissingXdgOpenNamesItsPackage) {
  const vantrel::test::TempDir empty;
  // PATH is saved here and put back right after launchFile, before the first check, so a failing
  // assertion cannot leave later tests running with an empty PATH.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", empty.path().c_str(), 1);
  s3d::desktop::Launcher launcher;
  const bool started = launcher.launchFile(u"/tmp/readme.txt", u"open");
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_FALSE(started);
  const auto failures = launcher.takeFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].path, u"/tmp/readme.txt");
  EXPECT_EQ(failures[0].missingPackage, u"xdg-utils");
  EXPECT_NE(failures[0].reason.toUTF8().find("apt-get install xdg-utils"), std::string::npos);
}

// The real program, with no display to reach.
TEST(DialogProgram, WithoutADisplayItSaysSo) {
  // DISPLAY is removed and GDK_BACKEND forced to x11, so the real dialog program has no display to
  // reach. Both are restored before any assertion.
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  ::unsetenv("DISPLAY");
  ::setenv("GDK_BACKEND", "x11", 1);
  const auto run = RunDialog({VANTREL_DIALOG_PROGRAM, "open", "--title=開く"}, [] {});
  if (display) ::setenv("DISPLAY", saved.c_str(), 1);
  ::unsetenv("GDK_BACKEND");
  ASSERT_TRUE(run.failure.has_value());
  EXPECT_EQ(run.failure->kind, DialogFailureKind::NoDisplay);
  // An unknown option is expected to end the program with status 2, and RunDialog quotes that
  // status in its reason.
  const auto refused = RunDialog({VANTREL_DIALOG_PROGRAM, "open", "--no-such-option"}, [] {});
  ASSERT_TRUE(refused.failure.has_value());
  EXPECT_NE(refused.failure->reason.toUTF8().find("exit status 2"), std::string::npos);
}

// Channels are divided by 255 and clamped to 0..1, so 300 gives 1 and -5 gives 0. The alpha of
// rgba is taken as written. A trailing line feed and spaces after commas are accepted. Other
// notations, missing values, an unclosed parenthesis, trailing text and an rgba with only three
// values are rejected.
TEST(DialogColor, ParsesRgbAndRgba) {
  struct Case {
    const char* text;
    bool ok;
    ColorF color;
  };
  const Case cases[] = {
      {"rgb(255,0,51)\n", true, ColorF(1.0, 0.0, 0.2, 1.0)},
      {"rgba(0,255,0,0.5)\n", true, ColorF(0.0, 1.0, 0.0, 0.5)},
      {"rgb(12, 34, 56)", true, ColorF(12 / 255.0, 34 / 255.0, 56 / 255.0, 1.0)},
      {"rgb(300,-5,0)", true, ColorF(1.0, 0.0, 0.0, 1.0)},
      {"", false, {}},
      {"#ff0000", false, {}},
      {"rgb(1,2)", false, {}},
      {"rgb(1,2,3", false, {}},
      {"rgb(1,2,3)x", false, {}},
      {"rgba(1,2,3)", false, {}},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseDialogColor(c.text);
    ASSERT_EQ(parsed.has_value(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_NEAR(parsed->r, c.color.r, 1e-9) << c.text;
    EXPECT_NEAR(parsed->g, c.color.g, 1e-9) << c.text;
    EXPECT_NEAR(parsed->b, c.color.b, 1e-9) << c.text;
    EXPECT_NEAR(parsed->a, c.color.a, 1e-9) << c.text;
  }
}

// the default orbit: eye (12.5, 22.9410, -46.6506) looking at (0, 10, 0)
TEST(Camera, LookAtTakesTheTargetToTheViewAxisInFrontOfTheEye) {
  // The eye is 50 units from the target: its offsets (12.5, 12.941, -46.6506) square to about
  // 156.25 + 167.47 + 2176.28 = 2500. The target should therefore land on the view axis at z = 50.
  const s3d::Vec3 eye{12.5, 22.9410, -46.6506};
  const s3d::Vec3 at{0, 10, 0};
  const s3d::Mat4x4 view = s3d::desktop::LookAtLH(eye, at, {0, 1, 0});
  const s3d::Float3 p = view.transformPoint({0, 10, 0});
  EXPECT_NEAR(p.x, 0.0f, 1e-4f);
  EXPECT_NEAR(p.y, 0.0f, 1e-4f);
  EXPECT_NEAR(p.z, 50.0f, 1e-3f);  // left-handed: in front is +z
  // The eye itself must map to the origin in x and z; y is not checked.
  const s3d::Float3 e = view.transformPoint(s3d::ToFloat3(eye));
  EXPECT_NEAR(e.x, 0.0f, 1e-4f);
  EXPECT_NEAR(e.z, 0.0f, 1e-4f);
}

TEST(Camera, PerspectiveMapsTheNearClipToDepthZeroAndTheTopOfTheFieldOfViewToOne) {
  const double fov = s3d::Radians(60.0);
  const s3d::Mat4x4 proj = s3d::desktop::PerspectiveFovLH(fov, 800.0 / 600.0, 0.1);
  // The loop multiplies a row vector by proj (in[r] * m[r][c]), so the matrix is used in the
  // row-vector convention. The result is then divided by w.
  const auto clip = [&](float x, float y, float z) {
    float out[4];
    const float in[4] = {x, y, z, 1.0f};
    for (int c = 0; c < 4; ++c) {
      out[c] = 0;
      for (int r = 0; r < 4; ++r) out[c] += in[r] * proj.m[r][c];
    }
    return std::array<float, 3>{out[0] / out[3], out[1] / out[3], out[2] / out[3]};
  };
  // A point at the near distance 0.1 gets depth 0. A point at height z·tan(fov/2) lands at y = 1,
  // and one at that height times the 800/600 aspect lands at x = 1. No far plane is passed, so the
  // last check asks only that depth grows with distance.
  EXPECT_NEAR(clip(0, 0, 0.1f)[2], 0.0f, 1e-6f);
  const float z = 10.0f;
  const float top = z * static_cast<float>(std::tan(fov / 2));
  EXPECT_NEAR(clip(0, top, z)[1], 1.0f, 1e-5f);
  EXPECT_NEAR(clip(top * 800.0f / 600.0f, 0, z)[0], 1.0f, 1e-5f);
  EXPECT_GT(clip(0, 0, 1000.0f)[2], clip(0, 0, 10.0f)[2]);
}

// the eye on its target (zoomed in to 0) must not give NaNs
TEST(Camera, EyeOnTheTargetStillGivesAFiniteView) {
  // Eye and target coincide, so the look direction has zero length. Every matrix entry must still
  // be finite.
  const s3d::Mat4x4 view = s3d::desktop::LookAtLH({0, 10, 0}, {0, 10, 0}, {0, 1, 0});
  for (const auto& row : view.m) {
    for (const float v : row) EXPECT_TRUE(std::isfinite(v));
  }
}

TEST(Renderer, MesaSoftwareRenderersAreKnownByName) {
  // Detection works from the renderer string. Mesa's llvmpipe and softpipe count as software; a
  // hardware name that also contains "LLVM" does not, and neither does a null pointer.
  EXPECT_TRUE(s3d::desktop::IsSoftwareRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_TRUE(s3d::desktop::IsSoftwareRenderer("softpipe"));
  EXPECT_FALSE(s3d::desktop::IsSoftwareRenderer("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)"));
  EXPECT_FALSE(s3d::desktop::IsSoftwareRenderer(nullptr));
}

// Once a texture is on the card its pixels are held there alone; it still draws and keeps its size.
TEST(Renderer, ATextureDropsItsPixelsOnceUploaded) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // With SDL_VIDEODRIVER set to offscreen, init is expected to succeed with no display present.
  s3d::desktop::DesktopBackend backend;
  ASSERT_TRUE(backend.init());
  {
    s3d::BackendScope scope(backend);
    s3d::MeshData data;
    // One triangle at z = 10 with normals toward the camera. The camera sits at the origin looking
    // along +z, and the rasterizer culls nothing, so the triangle is drawn whichever way it winds.
    data.vertices = {{{-100, -100, 10}, {0, 0, -1}, {0, 0}}, {{0, 100, 10}, {0, 0, -1}, {0, 0}},
                     {{100, -100, 10}, {0, 0, -1}, {0, 0}}};
    data.indices = {0, 1, 2};
    const s3d::DynamicTexture red(4, 4, s3d::Color(255, 0, 0));
    s3d::FrameDraw frame;
    frame.scene.camera.pos = {0, 0, 0};
    frame.scene.camera.lookat = {0, 0, 1};
    frame.scene.ambient = ColorF(1.0);
    s3d::MeshDraw draw;
    draw.mesh = s3d::DynamicMesh(data);
    draw.indexCount = 3;
    draw.texture = red;
    draw.color = ColorF(1.0);
    draw.rasterizer = s3d::RasterizerState::SolidCullNoneAntialiased();
    frame.meshes.push_back(draw);
    backend.present(frame, {});
    // After the first present the CPU image is empty, yet width and height still report 4. The
    // second present must then draw from the uploaded copy alone.
    EXPECT_TRUE(red.resource()->image.isEmpty());
    EXPECT_EQ(red.width(), 4);
    EXPECT_EQ(red.height(), 4);
    backend.present(frame, {});  // drawn again from the card's copy
  }
  backend.shutdown();
}

}  // namespace
