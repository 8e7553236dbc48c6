// The application on a system whose iconv cannot open code page 932: this test binary holds a
// stand-in iconv_open that refuses it. What needs the code page fails with its reason in the
// popup, never with empty names.
#include <gtest/gtest.h>

#include <fstream>

#include "app/message.h"
#include "app_harness.h"
#include "tests/support/doll.h"

namespace vantrel {
namespace {

using testing::AppHarness;
using testing::TempFolder;

struct WithoutCodePage932 : ::testing::Test {
  AppHarness app;
  void SetUp() override { app.startMainScene(); }
};

TEST_F(WithoutCodePage932, AModelInCodePage932FailsToLoad) {
  ::testing::internal::CaptureStderr();
  app.mainScene().loadModel(String::FromUTF8(test::kDollModel));
  app.frame();
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(app.data().models.empty());
  EXPECT_EQ(app.popups(), (Array<String>{u"ロードに失敗しました", u"この環境ではコードページ932 (Shift_JIS) を変換できません (doll.mqo)"}));
}

TEST_F(WithoutCodePage932, AnExportThatNeedsItFailsBeforeTheSaveDialog) {
  TempFolder folder("no-cp932");
  std::ofstream(folder.path / "m.mqo", std::ios::binary)
      << "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 1 {\n\t\"m\"\n}\nObject \"a\" {\n\tvertex 3 {\n"
         "\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n\tface 1 {\n\t\t3 V(0 1 2) M(0)\n\t}\n}\nEof\n";
  app.mainScene().loadModel(folder.file("m.mqo"));
  app.frames(400);
  ASSERT_EQ(app.data().models.size(), 1u) << "an ASCII file needs no code page 932";
  app.pushMake(folder.file("m.pmd"));
  EXPECT_TRUE(app.backend.dialogCalls().empty()) << "the default comment \"m.mqo から変換\" needs it";
  EXPECT_FALSE(std::filesystem::exists(folder.path / "m.pmd"));
  EXPECT_EQ(app.popups(), (Array<String>{u"失敗しました", u"この環境ではコードページ932 (Shift_JIS) を変換できません"}));
}

}  // namespace
}  // namespace vantrel
