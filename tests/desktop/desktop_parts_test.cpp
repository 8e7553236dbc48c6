// The desktop backend's pieces that need no window: zenity's arguments and answers, the camera.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/desktop/dialogs.h"
#include "platform/desktop/renderer.h"
#include "tests/support/shift_jis_names.h"
#include "tests/support/temp_dir.h"

namespace {

using s3d::ColorF;
using s3d::FileFilter;
using s3d::desktop::FileDialogArguments;
using s3d::desktop::ParseZenityColor;

TEST(ZenityArguments, OpenDialogPassesFiltersAndTitleAsSeparateArguments) {
  const auto args = FileDialogArguments(false, {{u"Model(*.mqo)", u"*.mqo"}, {u"All", u"*.*"}}, u"", u"開く");
  const std::vector<std::string> expected{"zenity", "--file-selection", "--title=開く",
                                          "--file-filter=Model(*.mqo) | *.mqo", "--file-filter=All | *"};
  EXPECT_EQ(args, expected);
}

TEST(ZenityArguments, SaveDialogAsksBeforeReplacing) {
  const auto args = FileDialogArguments(true, {{u"pmdファイル(*.pmd)", u"*.pmd"}}, u"", u"名前をつけて保存");
  const std::vector<std::string> expected{"zenity", "--file-selection", "--save", "--confirm-overwrite",
                                          "--title=名前をつけて保存", "--file-filter=pmdファイル(*.pmd) | *.pmd"};
  EXPECT_EQ(args, expected);
}

TEST(ZenityArguments, ShellCharactersStayInsideOneArgument) {
  const auto args = FileDialogArguments(false, {{u"a;b", u"*.x; *.y"}}, u"/tmp/$(rm -rf ~)/ a'b", u"t\"`x`");
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[2], "--title=t\"`x`");
  EXPECT_EQ(args[3], "--filename=/tmp/$(rm -rf ~)/ a'b");
  EXPECT_EQ(args[4], "--file-filter=a;b | *.x *.y");
}

// A stand-in zenity on PATH that answers with a Shift-JIS name, as GTK gives a name from disk.
TEST(ZenityAnswers, ANameThatIsNotUTF8KeepsItsBytes) {
  const vantrel::test::TempDir dir;
  const std::string answer = "/models/" + std::string(vantrel::test::kShiftJisModel) + ".mqo";
  dir.write("zenity", "#!/bin/sh\nprintf '%s\\n' '" + answer + "'\n");
  std::filesystem::permissions(dir.file("zenity"), std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (dir.path().string() + ":" + path).c_str(), 1);
  const auto opened = s3d::desktop::ZenityOpenFile({}, u"", u"開く", [] {});
  const auto saved = s3d::desktop::ZenitySaveFile({}, u"", u"保存", [] {});
  ::setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(opened.has_value());
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(opened->toNative(), answer);
  EXPECT_EQ(saved->toNative(), answer);
  // and a default path goes to zenity with the same bytes
  const auto args = FileDialogArguments(false, {}, s3d::String::FromNative(answer), u"");
  EXPECT_EQ(args.back(), "--filename=" + answer);
}

TEST(ZenityColor, ParsesRgbAndRgba) {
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
    const auto parsed = ParseZenityColor(c.text);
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
  const s3d::Vec3 eye{12.5, 22.9410, -46.6506};
  const s3d::Vec3 at{0, 10, 0};
  const s3d::Mat4x4 view = s3d::desktop::LookAtLH(eye, at, {0, 1, 0});
  const s3d::Float3 p = view.transformPoint({0, 10, 0});
  EXPECT_NEAR(p.x, 0.0f, 1e-4f);
  EXPECT_NEAR(p.y, 0.0f, 1e-4f);
  EXPECT_NEAR(p.z, 50.0f, 1e-3f);  // left-handed: in front is +z
  const s3d::Float3 e = view.transformPoint(s3d::ToFloat3(eye));
  EXPECT_NEAR(e.x, 0.0f, 1e-4f);
  EXPECT_NEAR(e.z, 0.0f, 1e-4f);
}

TEST(Camera, PerspectiveMapsTheNearClipToDepthZeroAndTheTopOfTheFieldOfViewToOne) {
  const double fov = s3d::Radians(60.0);
  const s3d::Mat4x4 proj = s3d::desktop::PerspectiveFovLH(fov, 800.0 / 600.0, 0.1);
  const auto clip = [&](float x, float y, float z) {
    float out[4];
    const float in[4] = {x, y, z, 1.0f};
    for (int c = 0; c < 4; ++c) {
      out[c] = 0;
      for (int r = 0; r < 4; ++r) out[c] += in[r] * proj.m[r][c];
    }
    return std::array<float, 3>{out[0] / out[3], out[1] / out[3], out[2] / out[3]};
  };
  EXPECT_NEAR(clip(0, 0, 0.1f)[2], 0.0f, 1e-6f);
  const float z = 10.0f;
  const float top = z * static_cast<float>(std::tan(fov / 2));
  EXPECT_NEAR(clip(0, top, z)[1], 1.0f, 1e-5f);
  EXPECT_NEAR(clip(top * 800.0f / 600.0f, 0, z)[0], 1.0f, 1e-5f);
  EXPECT_GT(clip(0, 0, 1000.0f)[2], clip(0, 0, 10.0f)[2]);
}

// the eye on its target (zoomed in to 0) must not give NaNs
TEST(Camera, EyeOnTheTargetStillGivesAFiniteView) {
  const s3d::Mat4x4 view = s3d::desktop::LookAtLH({0, 10, 0}, {0, 10, 0}, {0, 1, 0});
  for (const auto& row : view.m) {
    for (const float v : row) EXPECT_TRUE(std::isfinite(v));
  }
}

}  // namespace
