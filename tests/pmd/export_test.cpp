// The export's order of steps and its side files beside the model.
#include "pmd/export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/pmd/model_builders.h"
#include "tests/support/temp_dir.h"

namespace vantrel {
namespace {

using test::makePart;
using test::TempDir;

// The expectations show that exportBasePath drops only the last extension, so "a.b.mqo" keeps
// "a.b". A doubled separator collapses to one. A ".." segment is kept as written and not resolved,
// so the path still goes through the link the way the operating system would follow it.
TEST(ExportBasePath, FolderAndBaseName) {
  EXPECT_EQ(exportBasePath(u"/models/robot.mqo"), u"/models/robot");
  EXPECT_EQ(exportBasePath(u"/m/a.b.mqo"), u"/m/a.b");
  EXPECT_EQ(exportBasePath(u"/m//robot.mqo"), u"/m/robot") << "no doubled separator in what is printed";
  EXPECT_EQ(exportBasePath(u"/w/lnk/../robot.mqo"), u"/w/lnk/../robot") << "the kernel takes the \"..\"";
}

// 腕 with its tip 腕先, and 足 / 足先, beside settings and comment files in a folder whose name
// holds spaces and Japanese characters.
class Export : public ::testing::Test {
 protected:
  // Parts and bones share indices in these tests: 0 腕 (three vertices, one face group {0, 1, 2}),
  // 1 腕先 under 腕, 2 足 at the root, 3 足先 under 足. The expectations below therefore read bones[1]
  // and bones[3] as the two tips.
  Export() {
    // The side files are named from this path (base path plus ".xml", "_ja.txt" or "_en.txt"), so
    // each test runs on non-ASCII names with a space.
    model_.path = dir_.str("ロボット 1.mqo");
    model_.parts.push_back(makePart(u"腕", -1, 3, {{0, 1, 2}}));
    model_.parts.push_back(makePart(u"腕先", 0, 0));
    model_.parts.push_back(makePart(u"足", -1, 0));
    model_.parts.push_back(makePart(u"足先", 2, 0));
    model_.materials.resize(1);
    // Tests that remove or replace these comment files write them back themselves, because the
    // fixture writes them only once per test.
    dir_.write("ロボット 1_ja.txt", "日本語のコメント");
    dir_.write("ロボット 1_en.txt", "English comment");
  }
  // Wraps the given elements in a <model> root behind an XML declaration and saves them as "ロボット
  // 1.xml", the name the export looks for beside the model.
  void writeSettings(const std::string& inner) {
    dir_.write("ロボット 1.xml", "<?xml version=\"1.0\"?><model>" + inner + "</model>");
  }
  // The prefix puts spaces and Japanese characters into the folder's own name, not only into the
  // file names.
  TempDir dir_{test::kSpacedJapanesePrefix};
  ConvertedModel model_;
};

// Options {} read no side file even though settings and comment files exist. The name therefore
// comes from the model's file name and the comments stay at their defaults. Both tip bones keep
// type 7, and the builder's single frame lists every bone but bone 0.
TEST_F(Export, WithoutOptionsTheSideFilesAreNotRead) {
  writeSettings("<header><model-name>設定の名前</model-name></header>");
  const PmdData pmd = prepareExport(model_, {}).pmd;
  EXPECT_EQ(pmd.name, u"ロボット 1");
  EXPECT_EQ(pmd.comment, u"ロボット 1.mqo から変換");
  EXPECT_EQ(pmd.englishComment, u"Comment.");
  EXPECT_EQ(pmd.bones[1].type, 7);
  EXPECT_EQ(pmd.bones[3].type, 7);
  ASSERT_EQ(pmd.frames.size(), 1u);
  EXPECT_EQ(pmd.frames[0].bones, (Array<int32>{1, 2, 3}));
}

// Options {true, true} read both the settings file (first flag) and the comment files (second
// flag). The header names, the comment files, the bone types, the IK roles and the frames all
// apply. The last assertions show that the settings' frame replaces the builder's frame.
TEST_F(Export, SettingsAndCommentsInTheirOrder) {
  writeSettings(R"(
    <header><model-name>設定の名前</model-name><model-name-en>Robot</model-name-en></header>
    <bones><bone name="腕先" type="0"/><bone name="足" type="5" rot-parent="腕"/></bones>
    <iks><ik name="足" target="足先"/></iks>
    <frames><frame name="足"><in>足先</in></frame></frames>)");
  // 足 asks for type 5 with rot-parent 腕 (bone 0). It is also the IK bone of the chain targeting
  // 足先, so the IK role decides its final type.
  const PmdData pmd = prepareExport(model_, {true, true}).pmd;
  EXPECT_EQ(pmd.name, u"設定の名前");
  EXPECT_EQ(pmd.englishName, u"Robot");
  EXPECT_EQ(pmd.comment, u"日本語のコメント");
  EXPECT_EQ(pmd.englishComment, u"English comment");
  EXPECT_EQ(pmd.bones[1].type, 0) << "the settings' type replaces the tip bone's 7";
  EXPECT_EQ(pmd.bones[2].type, 2) << "IK roles come after the types";
  EXPECT_EQ(pmd.bones[2].ikParent, 0) << "and the type 5 link stays";
  // 足先 is the IK target and is in no chain's links; with that role it ends as 6.
  EXPECT_EQ(pmd.bones[3].type, 6);
  ASSERT_EQ(pmd.frames.size(), 1u);
  EXPECT_EQ(pmd.frames[0].name, u"足");
  EXPECT_EQ(pmd.frames[0].bones, (Array<int32>{3}));
}

// The settings file is not well-formed, yet the name, the builder's frame and the default comment
// all survive. The second flag is off, so the comment files are not read either way.
TEST_F(Export, BrokenSettingsFileKeepsTheBuildersData) {
  dir_.write("ロボット 1.xml", "<model><frames></model>");
  const PmdData pmd = prepareExport(model_, {true, false}).pmd;
  EXPECT_EQ(pmd.name, u"ロボット 1");
  EXPECT_EQ(pmd.frames.size(), 1u);
  EXPECT_EQ(pmd.comment, u"ロボット 1.mqo から変換");
}

// type 9 makes the rot-parent (腕, bone 0) the tail and puts rot-percentage 30 into ikParent. The
// file parses and has no frames section, so the builder's frame is dropped.
TEST_F(Export, ShiftJisSettingsFileFindsJapaneseBones) {
  // what a Japanese Windows editor saves: Shift-JIS bytes, and a declaration saying so
  const std::string declared = "<?xml version=\"1.0\" encoding=\"shift-jis\"?>";
  dir_.write("ロボット 1.xml", declared + "<model><bones><bone name=\"" + String(u"足先").narrow() +
                                   "\" type=\"9\" rot-parent=\"" + String(u"腕").narrow() +
                                   "\" rot-percentage=\"30\"/></bones></model>");
  const PmdData pmd = prepareExport(model_, {true, false}).pmd;
  EXPECT_EQ(pmd.bones[3].type, 9);
  EXPECT_EQ(pmd.bones[3].tail, 0);
  EXPECT_EQ(pmd.bones[3].ikParent, 30);
  EXPECT_TRUE(pmd.frames.empty());
}

// No settings file exists and both comment files are removed. Every default stays, including the
// builder's one frame.
TEST_F(Export, MissingSideFilesChangeNothing) {
  std::filesystem::remove(dir_.file("ロボット 1_ja.txt"));
  std::filesystem::remove(dir_.file("ロボット 1_en.txt"));
  const PmdData pmd = prepareExport(model_, {true, true}).pmd;
  EXPECT_EQ(pmd.comment, u"ロボット 1.mqo から変換");
  EXPECT_EQ(pmd.englishComment, u"Comment.");
  EXPECT_EQ(pmd.frames.size(), 1u);
}

// The settings file was never written and only the Japanese comment is removed. Each missing file
// gives one warning, settings first, and neither is a failure.
TEST_F(Export, MissingSideFilesAreWarningsAndTheExportGoesOn) {
  std::filesystem::remove(dir_.file("ロボット 1_ja.txt"));
  const String base = exportBasePath(model_.path);
  const PreparedExport prepared = prepareExport(model_, {true, true});
  EXPECT_FALSE(prepared.failure.has_value());
  ASSERT_EQ(prepared.warnings.size(), 2u);
  EXPECT_EQ(prepared.warnings[0].english, u"settings file " + base + u".xml not found; written without it");
  EXPECT_EQ(prepared.warnings[1].english,
            u"comment file " + base + u"_ja.txt not found; the default comment is kept");
  for (const Notice& warning : prepared.warnings)
    EXPECT_EQ(warning.japanese, u"") << "the application says nothing of a missing side file";
  EXPECT_EQ(prepared.pmd.comment, u"ロボット 1.mqo から変換");
  EXPECT_EQ(prepared.pmd.englishComment, u"English comment") << "the other comment file is still read";

  // The whole PreparedExport is passed rather than only its pmd, so the warnings reach the write
  // result.
  const PmdWriteResult result = writePmdFile(prepared, dir_.str("out.pmd"));
  EXPECT_TRUE(result.written) << result.reason.english.toUTF8();
  EXPECT_EQ(result.warnings.size(), 2u);
}

// bytes writes the case's content; huge makes a sparse file one byte over the limit.
enum class SideFileKind { bytes, folder, fifo, huge };

// One unusable side file: the options that make the export read it, its suffix after the model's
// base name, how it is made, and the expected notice.
struct UnusableSideFileCase {
  const char* what;
  ExportOptions options;
  const char* file;  // beside the model
  SideFileKind kind;
  std::string bytes;
  // The full English failure is "settings file " or "comment file ", then the side file's path,
  // then this text.
  const char16_t* english;  // after the side file's path
  const char16_t* japanese;
};

// A side file that exists but cannot be used fails the export, and nothing is written.
TEST_F(Export, AnUnusableSideFileFailsTheExport) {
  const UnusableSideFileCase cases[] = {
      {"settings not well-formed", {true, false}, ".xml", SideFileKind::bytes, "<model>\n<frames></model>",
       u" is not well-formed: Start-end tags mismatch at line 2", u"設定ファイルを読めません (ロボット 1.xml の 2 行目)"},
      {"settings without an element", {true, false}, ".xml", SideFileKind::bytes, "",
       u" is not well-formed: No document element found at line 1", u"設定ファイルを読めません (ロボット 1.xml の 1 行目)"},
      {"settings in no encoding", {true, true}, ".xml", SideFileKind::bytes, "<model>\x81\x20</model>",
       u" cannot be decoded as code page 932", u"設定ファイルを読めません (ロボット 1.xml)"},
      {"settings a folder", {true, false}, ".xml", SideFileKind::folder, "",
       u" cannot be read: not a regular file", u"設定ファイルを読めません (ロボット 1.xml)"},
      {"settings a FIFO", {true, false}, ".xml", SideFileKind::fifo, "",
       u" cannot be read: not a regular file", u"設定ファイルを読めません (ロボット 1.xml)"},
      {"settings over 64 MB", {true, false}, ".xml", SideFileKind::huge, "",
       u" cannot be read: too large (over 64 MB)", u"設定ファイルを読めません (ロボット 1.xml)"},
      {"Japanese comment a folder", {false, true}, "_ja.txt", SideFileKind::folder, "",
       u" cannot be read: not a regular file", u"コメントファイルを読めません (ロボット 1_ja.txt)"},
      {"English comment a FIFO", {true, true}, "_en.txt", SideFileKind::fifo, "",
       u" cannot be read: not a regular file", u"コメントファイルを読めません (ロボット 1_en.txt)"},
      {"Japanese comment over 64 MB", {false, true}, "_ja.txt", SideFileKind::huge, "",
       u" cannot be read: too large (over 64 MB)", u"コメントファイルを読めません (ロボット 1_ja.txt)"},
  };
  for (const UnusableSideFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A valid settings file is written every round, so only the case's own side file is unusable;
    // for ".xml" cases it is removed and replaced right after.
    writeSettings("<header><model-name>設定の名前</model-name></header>");
    const std::string name = std::string("ロボット 1") + c.file;
    const std::filesystem::path side = dir_.file(name);
    std::filesystem::remove(side);
    switch (c.kind) {
      case SideFileKind::bytes: dir_.write(name, c.bytes); break;
      case SideFileKind::folder: std::filesystem::create_directory(side); break;
      // Mode 0600 gives the owner read and write. The expected "not a regular file" shows the
      // export checks the kind of file instead of opening the pipe.
      case SideFileKind::fifo: ASSERT_EQ(::mkfifo(side.c_str(), 0600), 0); break;
      case SideFileKind::huge:
        // sparse: over the limit without writing 64 MB
        dir_.write(name, "x");
        // 64 × 1024 × 1024 + 1 = 67,108,865 bytes, one past the 64 MB limit, while the disk holds
        // almost nothing.
        std::filesystem::resize_file(side, 64ull * 1024 * 1024 + 1);
        break;
    }
    const String suffix = String::FromUTF8(c.file);
    // Only ".xml" is the settings file; "_ja.txt" and "_en.txt" are both comment files.
    const String kind = suffix == u".xml" ? u"settings file " : u"comment file ";
    const PreparedExport prepared = prepareExport(model_, c.options);
    ASSERT_TRUE(prepared.failure.has_value());
    EXPECT_EQ(prepared.failure->english, kind + exportBasePath(model_.path) + suffix + c.english);
    EXPECT_EQ(prepared.failure->japanese, c.japanese);

    // Given a failed PreparedExport, writePmdFile reports the failure's English text as its reason
    // and creates no output file.
    const PmdWriteResult result = writePmdFile(prepared, dir_.str("out.pmd"));
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.reason.english, prepared.failure->english);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("out.pmd"))) << "nothing may be written";

    // remove_all is used because the side file may be a folder. The comment files are rewritten
    // because some cases replaced one of them; the next round rewrites the settings file itself.
    std::filesystem::remove_all(side);
    dir_.write("ロボット 1_ja.txt", "日本語のコメント");
    dir_.write("ロボット 1_en.txt", "English comment");
  }
}

// Only the comment files are read. The "出力" folder does not exist yet, so a successful write has
// to create it. This overload takes PmdData alone, with no warnings.
TEST_F(Export, WrittenFileReadsBack) {
  const PmdData pmd = prepareExport(model_, {false, true}).pmd;
  const PmdWriteResult result = writePmdFile(pmd, dir_.str("出力/ロボット 1.pmd"));
  ASSERT_TRUE(result.written) << result.reason.english.toUTF8();
  const std::string bytes = test::readBytes(dir_.file("出力/ロボット 1.pmd"));
  // A PMD file starts with the 3-byte "Pmd", a 4-byte version float and a 20-byte name, so the
  // comment starts at byte 27. Its 8 Japanese characters take 2 bytes each in the narrow encoding,
  // which gives 16 bytes.
  EXPECT_EQ(bytes.substr(0, 3), "Pmd");
  EXPECT_EQ(bytes.substr(27, 16), String(u"日本語のコメント").narrow());
}

// The application asks before its save dialog; the file is refused for the same reasons.
TEST_F(Export, RefusalNamesTheFailureOrTheLimitBeforeAnyFileIsChosen) {
  // The checks run on a PreparedExport, so a refusal can be shown before the user picks a file.
  PreparedExport fine = prepareExport(model_, {});
  EXPECT_FALSE(exportRefusal(fine).has_value());

  // A copy with a failure set by hand: the refusal is that failure's notice.
  PreparedExport failed = fine;
  failed.failure = Notice{u"broken settings", u"設定ファイルが壊れています"};
  ASSERT_TRUE(exportRefusal(failed).has_value());
  EXPECT_EQ(exportRefusal(failed)->japanese, u"設定ファイルが壊れています");

  PreparedExport beyond = fine;
  // 65537 vertices is one over what 16-bit indices can address (0 to 65535).
  beyond.pmd.vertices.resize(65537);
  const Optional<Notice> refusal = exportRefusal(beyond);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->english, u"beyond a PMD limit: more than 65536 vertices (65537)");
  EXPECT_EQ(refusal->japanese, u"頂点数がPMDの上限65536を超えています (65537)");
  // writePmdFile also refuses the bare PmdData, with the same English reason exportRefusal gives.
  const PmdWriteResult written = writePmdFile(beyond, dir_.str("out.pmd"));
  EXPECT_FALSE(written.written);
  EXPECT_EQ(written.reason.english, refusal->english);
}

// vantrel-convert asks before it builds the PMD data, which would hold every vertex once more
TEST_F(Export, TheVertexLimitIsCheckedOnTheModelWithTheFilesReason) {
  // vertexLimitRefusal counts the vertices of every part of the ConvertedModel: 3 + 65533 = 65536
  // fits, and making 足先 hold one vertex gives 65537.
  EXPECT_FALSE(vertexLimitRefusal(model_).has_value());  // 3 vertices
  model_.parts[1] = makePart(u"腕先", 0, 65533);
  EXPECT_FALSE(vertexLimitRefusal(model_).has_value()) << "65536 vertices fit";
  model_.parts[3] = makePart(u"足先", 2, 1);
  const Optional<Notice> refusal = vertexLimitRefusal(model_);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->english, u"beyond a PMD limit: more than 65536 vertices (65537)");
  // Comparing with exportRefusal shows both checks give the user the same Japanese reason.
  EXPECT_EQ(refusal->japanese, exportRefusal(prepareExport(model_, {}))->japanese);
}

}  // namespace
}  // namespace vantrel
