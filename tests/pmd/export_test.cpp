// The export's order of steps and its side files beside the model.
#include "pmd/export.h"

#include <gtest/gtest.h>

#include "tests/pmd/model_builders.h"
#include "tests/support/temp_dir.h"

namespace vantrel {
namespace {

using test::makePart;
using test::TempDir;

TEST(ExportBasePath, FolderSlashBaseName) {
  EXPECT_EQ(exportBasePath(u"/models/robot.mqo"), u"/models//robot");
  EXPECT_EQ(exportBasePath(u"/m/a.b.mqo"), u"/m//a.b");
}

// 腕 with its tip 腕先, and 足 / 足先, beside settings and comment files in a folder whose name
// holds spaces and Japanese characters.
class Export : public ::testing::Test {
 protected:
  Export() {
    model_.path = dir_.str("ロボット 1.mqo");
    model_.parts.push_back(makePart(u"腕", -1, 3, {{0, 1, 2}}));
    model_.parts.push_back(makePart(u"腕先", 0, 0));
    model_.parts.push_back(makePart(u"足", -1, 0));
    model_.parts.push_back(makePart(u"足先", 2, 0));
    model_.materials.resize(1);
    dir_.write("ロボット 1_ja.txt", "日本語のコメント");
    dir_.write("ロボット 1_en.txt", "English comment");
  }
  void writeSettings(const std::string& inner) {
    dir_.write("ロボット 1.xml", "<?xml version=\"1.0\"?><model>" + inner + "</model>");
  }
  TempDir dir_{test::kSpacedJapanesePrefix};
  ConvertedModel model_;
};

TEST_F(Export, WithoutOptionsTheSideFilesAreNotRead) {
  writeSettings("<header><model-name>設定の名前</model-name></header>");
  const PmdData pmd = buildExportData(model_, {});
  EXPECT_EQ(pmd.name, u"ロボット 1");
  EXPECT_EQ(pmd.comment, u"ロボット 1.mqo から変換");
  EXPECT_EQ(pmd.englishComment, u"Comment.");
  EXPECT_EQ(pmd.bones[1].type, 7);
  EXPECT_EQ(pmd.bones[3].type, 7);
  ASSERT_EQ(pmd.frames.size(), 1u);
  EXPECT_EQ(pmd.frames[0].bones, (Array<int32>{1, 2, 3}));
}

TEST_F(Export, SettingsAndCommentsInTheirOrder) {
  writeSettings(R"(
    <header><model-name>設定の名前</model-name><model-name-en>Robot</model-name-en></header>
    <bones><bone name="腕先" type="0"/><bone name="足" type="5" rot-parent="腕"/></bones>
    <iks><ik name="足" target="足先"/></iks>
    <frames><frame name="足"><in>足先</in></frame></frames>)");
  const PmdData pmd = buildExportData(model_, {true, true});
  EXPECT_EQ(pmd.name, u"設定の名前");
  EXPECT_EQ(pmd.englishName, u"Robot");
  EXPECT_EQ(pmd.comment, u"日本語のコメント");
  EXPECT_EQ(pmd.englishComment, u"English comment");
  EXPECT_EQ(pmd.bones[1].type, 0) << "the settings' type replaces the tip bone's 7";
  EXPECT_EQ(pmd.bones[2].type, 2) << "IK roles come after the types";
  EXPECT_EQ(pmd.bones[2].ikParent, 0) << "and the type 5 link stays";
  EXPECT_EQ(pmd.bones[3].type, 6);
  ASSERT_EQ(pmd.frames.size(), 1u);
  EXPECT_EQ(pmd.frames[0].name, u"足");
  EXPECT_EQ(pmd.frames[0].bones, (Array<int32>{3}));
}

TEST_F(Export, BrokenSettingsFileKeepsTheBuildersData) {
  dir_.write("ロボット 1.xml", "<model><frames></model>");
  const PmdData pmd = buildExportData(model_, {true, false});
  EXPECT_EQ(pmd.name, u"ロボット 1");
  EXPECT_EQ(pmd.frames.size(), 1u);
  EXPECT_EQ(pmd.comment, u"ロボット 1.mqo から変換");
}

TEST_F(Export, ShiftJisSettingsFileFindsJapaneseBones) {
  // what a Japanese Windows editor saves: Shift-JIS bytes, and a declaration saying so
  const std::string declared = "<?xml version=\"1.0\" encoding=\"shift-jis\"?>";
  dir_.write("ロボット 1.xml", declared + "<model><bones><bone name=\"" + String(u"足先").narrow() +
                                   "\" type=\"9\" rot-parent=\"" + String(u"腕").narrow() +
                                   "\" rot-percentage=\"30\"/></bones></model>");
  const PmdData pmd = buildExportData(model_, {true, false});
  EXPECT_EQ(pmd.bones[3].type, 9);
  EXPECT_EQ(pmd.bones[3].tail, 0);
  EXPECT_EQ(pmd.bones[3].ikParent, 30);
  EXPECT_TRUE(pmd.frames.empty());
}

TEST_F(Export, MissingSideFilesChangeNothing) {
  std::filesystem::remove(dir_.file("ロボット 1_ja.txt"));
  std::filesystem::remove(dir_.file("ロボット 1_en.txt"));
  const PmdData pmd = buildExportData(model_, {true, true});
  EXPECT_EQ(pmd.comment, u"ロボット 1.mqo から変換");
  EXPECT_EQ(pmd.englishComment, u"Comment.");
  EXPECT_EQ(pmd.frames.size(), 1u);
}

TEST_F(Export, WrittenFileReadsBack) {
  const PmdData pmd = buildExportData(model_, {false, true});
  const PmdWriteResult result = writePmdFile(pmd, dir_.str("出力/ロボット 1.pmd"));
  ASSERT_TRUE(result.written) << result.reason.english.toUTF8();
  const std::string bytes = test::readBytes(dir_.file("出力/ロボット 1.pmd"));
  EXPECT_EQ(bytes.substr(0, 3), "Pmd");
  EXPECT_EQ(bytes.substr(27, 16), String(u"日本語のコメント").narrow());
}

// The application asks before its save dialog; the file is refused for the same reasons.
TEST_F(Export, RefusalNamesTheFailureOrTheLimitBeforeAnyFileIsChosen) {
  PreparedExport fine = prepareExport(model_, {});
  EXPECT_FALSE(exportRefusal(fine).has_value());

  PreparedExport failed = fine;
  failed.failure = Notice{u"broken settings", u"設定ファイルが壊れています"};
  ASSERT_TRUE(exportRefusal(failed).has_value());
  EXPECT_EQ(exportRefusal(failed)->japanese, u"設定ファイルが壊れています");

  PreparedExport beyond = fine;
  beyond.pmd.vertices.resize(65537);
  const Optional<Notice> refusal = exportRefusal(beyond);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->english, u"beyond a PMD limit: more than 65536 vertices (65537)");
  EXPECT_EQ(refusal->japanese, u"頂点数がPMDの上限65536を超えています (65537)");
  const PmdWriteResult written = writePmdFile(beyond, dir_.str("out.pmd"));
  EXPECT_FALSE(written.written);
  EXPECT_EQ(written.reason.english, refusal->english);
}

}  // namespace
}  // namespace vantrel
