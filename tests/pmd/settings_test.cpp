// The model settings file: bones with rigid bodies, IK chains, display frames, model names.
#include "pmd/bone_settings.h"
#include "pmd/comment.h"
#include "pmd/frame_settings.h"
#include "pmd/header_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "pmd/side_files.h"
#include "tests/pmd/model_builders.h"
#include "tests/support/temp_dir.h"

namespace vantrel {
namespace {

using test::TempDir;

// The root of a settings file that must open.
s3d::XMLElement parsedRoot(const String& path) {
  // The root is returned even when the file failed to open; the failed expectation then marks the
  // test.
  const s3d::XMLReader xml(path);
  EXPECT_TRUE(xml.isOpened()) << path.toUTF8();
  return xml.root();
}

// 0 センター, 1 肩, 2 腕, 3 腕先, 4 足ＩＫ, 5 足首, 6 ひざ; heads at (i, 2i, 0).
PmdData doll() {
  // Each bone's parent is the one before it. Heads used below: 肩 (1, 2, 0), 腕 (2, 4, 0), 腕先 (3, 6,
  // 0). 肩 has the tail 腕, and the builder's frame "bones001" holds bones 1 to 5.
  PmdData pmd = test::makeBones({u"センター", u"肩", u"腕", u"腕先", u"足ＩＫ", u"足首", u"ひざ"});
  for (size_t i = 0; i < pmd.bones.size(); ++i) {
    pmd.bones[i].head = {static_cast<double>(i), 2.0 * static_cast<double>(i), 0};
    pmd.bones[i].parent = static_cast<int32>(i) - 1;
  }
  pmd.bones[1].tail = 2;
  pmd.frames.push_back({u"bones001", u"bones001", {1, 2, 3, 4, 5}});
  return pmd;
}

class Settings : public ::testing::Test {
 protected:
  // Writes the settings file as UTF-8 and parses it once, as an export does: its root element.
  s3d::XMLElement settings(const std::string& inner) {
    // The root is returned so that one parsed document can be handed to each reader in turn.
    dir_.write("モデル 設定.xml", "<?xml version=\"1.0\"?>\n<model>\n" + inner + "\n</model>\n");
    return parsedRoot(dir_.str("モデル 設定.xml"));
  }
  TempDir dir_{test::kSpacedJapanesePrefix};
};

// No "missing.xml" exists. "broken.xml" leaves its bone element unclosed and "empty.xml" has no
// element. Only the two present files fail, and none of the three changes the data.
TEST_F(Settings, MissingOrBrokenFileChangesNothing) {
  const PmdData before = doll();
  dir_.write("broken.xml", "<model><bones><bone name=\"肩\" type=\"0\"></model>");
  dir_.write("empty.xml", "");
  for (const char* name : {"missing", "broken", "empty"}) {
    PreparedExport prepared;
    prepared.pmd = doll();
    applySideFiles(prepared, dir_.str(name), {true, false});
    EXPECT_EQ(prepared.failure.has_value(), std::string(name) != "missing") << name;
    const PmdData& pmd = prepared.pmd;
    EXPECT_EQ(pmd.frames.size(), 1u) << "the builder's frames stay";
    EXPECT_EQ(pmd.bones[1].type, before.bones[1].type);
    EXPECT_TRUE(pmd.rigidBodies.empty());
    EXPECT_TRUE(pmd.iks.empty());
  }
}

// The bones, IK and header readers find nothing in an <other> element. readFrameSettings differs:
// a parsed file's frames always replace the builder's.
TEST_F(Settings, DocumentWithoutSectionsChangesNothingButTheFrames) {
  PmdData pmd = doll();
  const s3d::XMLElement root = settings("<other><bone name=\"肩\" type=\"3\"/></other>");
  // SettingsBones is built from the bones before any reader runs, and the same object is passed to
  // each reader.
  SettingsBones bones(pmd);
  readBoneSettings(pmd, root, bones);
  readIkSettings(pmd, root, bones);
  readHeaderSettings(pmd, root);
  EXPECT_EQ(pmd.bones[1].type, 1);
  EXPECT_EQ(pmd.frames.size(), 1u);
  readFrameSettings(pmd, root, bones);
  EXPECT_TRUE(pmd.frames.empty()) << "the file parsed, so its (absent) frames replace the builder's";
}

// The shared bones show several rules. A rot-parent name becomes its index in ikParent (センター gives
// 0). A type attribute is read with C-style prefixes: "010" is octal 8, "0x0C" hex 12, "09" gives
// 0. Elements with an unknown or missing name are skipped, and a second <bones> element is read
// too.
TEST_F(Settings, BoneTypes) {
  PmdData pmd = doll();
  SettingsBones bones(pmd);
  readBoneSettings(pmd, settings(R"(
    <bones>
      <bone name="センター"/>
      <bone name="肩" type="5" rot-parent="センター"/>
      <bone name="腕" type="5" rot-parent="どこにもない"><rigid/></bone>
      <bone name="腕先" type="9" rot-parent="肩" rot-percentage="50"><rigid base="midpoint"/></bone>
      <bone name="足首" type="010"/>
      <bone name="ひざ" type="09"/>
      <bone name="ない骨" type="3"/>
      <bone type="3"/>
    </bones>
    <bones><bone name="足ＩＫ" type="0x0C"/></bones>)"), bones);
  EXPECT_EQ(pmd.bones[0].type, 0) << "a bone element without type sets 0";
  EXPECT_EQ(pmd.bones[0].tail, 0);
  EXPECT_EQ(pmd.bones[1].type, 5);
  EXPECT_EQ(pmd.bones[1].ikParent, 0);
  EXPECT_EQ(pmd.bones[2].type, 1) << "an unknown rot-parent passes the element over";
  EXPECT_EQ(pmd.bones[3].type, 9);
  EXPECT_EQ(pmd.bones[3].tail, 1);
  EXPECT_EQ(pmd.bones[3].ikParent, 50);
  EXPECT_EQ(pmd.bones[5].type, 8) << "a leading zero is octal";
  EXPECT_EQ(pmd.bones[6].type, 0);
  EXPECT_EQ(pmd.bones[4].type, 12);
  // Only 腕先's rigid body is made, because the skipped 腕 element's rigid is dropped. 腕先's type 9
  // set its tail to 肩, which the midpoint below uses.
  ASSERT_EQ(pmd.rigidBodies.size(), 1u) << "the passed-over element's rigid body is not made";
  EXPECT_EQ(pmd.rigidBodies[0].bone, 3);
  // halfway between 腕先 (3, 6) and its new tail 肩 (1, 2), stored from 腕先's head
  EXPECT_EQ(pmd.rigidBodies[0].position, (Vec3{-1, -2, 0}));
}

// Three rigid elements with weight, base or nothing, plus a midpoint on 腕, give four bodies on 腕;
// 肩 adds the fifth.
TEST_F(Settings, RigidBodyDefaultsAndAttributes) {
  PmdData pmd = doll();
  SettingsBones bones(pmd);
  readBoneSettings(pmd, settings(R"(
    <bones>
      <bone name="腕" type="1">
        <rigid/>
        <rigid name="腕剛体" calc="2" shape="1" group="3" weight="2.5" friction="0.25"
               reflection="0.5" movAttenuation="0.75" rotAttenuation="0.125" base="origin">
          <hits><n>1</n><n>16</n><x>0</x><n>17</n><n>word</n></hits>
          <hits><n>3</n></hits>
        </rigid>
        <rigid weight="" base="Origin"/>
        <rigid base="midpoint"/>
      </bone>
      <bone name="肩" type="1"><rigid base="midpoint"/></bone>
    </bones>)"), bones);
  ASSERT_EQ(pmd.rigidBodies.size(), 5u);
  // every field not named keeps the record's default: one comparison of the whole record
  EXPECT_EQ(pmd.rigidBodies[0], (PmdRigidBody{.name = u"腕", .bone = 2, .position = {0, 0, 0}, .rotation = {0, 0, 0}}))
      << "named after its bone, on the bone's head";
  // Each <n> in a <hits> element sets bit n − 1: 1 gives 0x0001, 3 gives 0x0004, 16 gives 0x8000.
  // The values 17 and "word" and the <x> element add nothing, and a second <hits> element adds its
  // bits too.
  EXPECT_EQ(pmd.rigidBodies[1], (PmdRigidBody{.name = u"腕剛体", .bone = 2, .group = 3, .mask = 0x8000 | 0x0001 | 0x0004,
                                              .shape = 1, .position = {0, 0, 0}, .rotation = {0, 0, 0}, .mass = 2.5,
                                              .linearDamping = 0.75, .angularDamping = 0.125, .restitution = 0.5,
                                              .friction = 0.25, .mode = 2}))
      << "\"origin\": on the bone's head too";

  EXPECT_EQ(pmd.rigidBodies[2].mass, 0.0) << "a present but empty weight";
  EXPECT_EQ(pmd.rigidBodies[2].position, (Vec3{0, 0, 0})) << "keywords are case-sensitive";
  EXPECT_EQ(pmd.rigidBodies[3].position, (Vec3{0, 0, 0})) << "midpoint without a tail";
  // Halfway from 肩's head (1, 2, 0) to 腕's head (2, 4, 0) is (1.5, 3, 0); minus 肩's head that is
  // (0.5, 1, 0).
  EXPECT_EQ(pmd.rigidBodies[4].position, (Vec3{0.5, 1, 0})) << "肩's tail is 腕";
}

struct RigidPositionCase {
  const char* what;
  const char* rigid;  // the rigid element, on the bone named in bone
  const char* bone;
  Vec3 stored;        // what the file holds: the offset from the bone's head
};

// A PMD reader puts a rigid body at its bone's head plus the stored position.
TEST_F(Settings, RigidBodyPositionIsStoredFromTheBonesHead) {
  // 肩 (1, 2, 0) has the tail 腕 (2, 4, 0); 腕 has none
  const RigidPositionCase cases[] = {
      {"no base: on the bone's head", "<rigid/>", "肩", {0, 0, 0}},
      {"base bone", "<rigid base=\"bone\"/>", "肩", {0, 0, 0}},
      {"midpoint: half the way to the tail's head", "<rigid base=\"midpoint\"/>", "肩", {0.5, 1, 0}},
      {"midpoint without a tail", "<rigid base=\"midpoint\"/>", "腕", {0, 0, 0}},
      {"origin keeps the bone's head", "<rigid base=\"origin\"/>", "肩", {0, 0, 0}},
      {"a keyword in another case is no keyword", "<rigid base=\"Midpoint\"/>", "肩", {0, 0, 0}},
      {"an unknown base", "<rigid base=\"tail\"/>", "肩", {0, 0, 0}},
  };
  // Each case uses a fresh doll, so the tail set on 肩 is always 腕.
  for (const RigidPositionCase& c : cases) {
    PmdData pmd = doll();
    SettingsBones bones(pmd);
    readBoneSettings(pmd, settings(std::string("<bones><bone name=\"") + c.bone + "\" type=\"1\">" + c.rigid +
                                   "</bone></bones>"), bones);
    ASSERT_EQ(pmd.rigidBodies.size(), 1u) << c.what;
    EXPECT_EQ(pmd.rigidBodies[0].position, c.stored) << c.what;
  }
}

// The first ik gathers children from both <children> elements in order and keeps the duplicate ひざ.
// The second has no name and the third an unknown target, so neither is made. The fourth uses 肩 as
// both bone and target, and ひざ's type 3 from <bones> is overridden by its role.
TEST_F(Settings, IkChains) {
  PmdData pmd = doll();
  const s3d::XMLElement root = settings(R"(
    <bones><bone name="ひざ" type="3"/></bones>
    <iks>
      <ik name="足ＩＫ" target="足首" iterations="40" control="0.1">
        <children><child>ひざ</child><child>ない骨</child><child>腕</child><child>ひざ</child></children>
        <children><child>足首</child></children>
      </ik>
      <ik target="足首"/>
      <ik name="腕" target="ない骨"/>
      <ik name="肩" target="肩"/>
    </iks>)");
  SettingsBones bones(pmd);
  readBoneSettings(pmd, root, bones);
  readIkSettings(pmd, root, bones);
  ASSERT_EQ(pmd.iks.size(), 2u);
  // Children 6, 2, 6, 5 are ひざ, 腕, ひざ, 足首; ない骨 is dropped.
  EXPECT_EQ(pmd.iks[0], (PmdIk{4, 5, 40, 0.1f, {6, 2, 6, 5}})) << "unknown children are passed over";
  EXPECT_EQ(pmd.bones[4].type, 2);
  EXPECT_EQ(pmd.bones[5].type, 4) << "a target that is also a child ends as 4";
  EXPECT_EQ(pmd.bones[6].type, 4) << "IK roles win over the type attribute";
  EXPECT_EQ(pmd.bones[2].type, 4);
  EXPECT_EQ(pmd.iks[1], (PmdIk{1, 1, 0, 0.5f, {}})) << "肩 on itself, with the defaults";
  EXPECT_EQ(pmd.bones[1].type, 6) << "a target that is the IK bone itself ends as 6";
}

// The first <frames> element makes its explicit frames, then automatic frames of 4 from the bones
// still unplaced. Bones already in a frame or a <hide> are not in that pool; b5 inside <other>
// still is. Numbered names continue "bones" with three digits, and enum-number 0, -3 or none makes
// no frame.
TEST_F(Settings, DisplayFrames) {
  // 12 bones: 0 .. 11, named b0 .. b11
  PmdData pmd;
  for (int i = 0; i < 12; ++i) pmd.bones.push_back({u"b" + s3d::ToString(i), {}, -1, 0, 1, 0, {}});
  SettingsBones bones(pmd);
  readFrameSettings(pmd, settings(R"(
    <frames enum-number="4">
      <frame name="腕"><in>b7</in><in>b3</in><in>nothing</in><in>b7</in></frame>
      <hide><in>b4</in></hide>
      <frame><in>b0</in></frame>
      <other><in>b5</in></other>
    </frames>
    <frames enum-number="20"/>
    <frames enum-number="0"/><frames enum-number="-3"/><frames/>)"), bones);
  ASSERT_EQ(pmd.frames.size(), 5u);
  EXPECT_EQ(pmd.frames[0], (PmdDisplayFrame{u"腕", u"bones001", {7, 3, 7}}));
  // The first frame took number 001 for its English name, though it carries its own Japanese name.
  EXPECT_EQ(pmd.frames[1], (PmdDisplayFrame{u"bones002", u"bones002", {0}})) << "a hide uses up no number";
  // remaining: 1 2 5 6 8 9 10 11
  EXPECT_EQ(pmd.frames[2], (PmdDisplayFrame{u"bones003", u"bones003", {1, 2, 5, 6}}));
  EXPECT_EQ(pmd.frames[3], (PmdDisplayFrame{u"bones004", u"bones004", {8, 9, 10, 11}}));
  EXPECT_EQ(pmd.frames[4], (PmdDisplayFrame{u"bones005", u"bones005", {1, 2, 5, 6, 8, 9, 10, 11}}))
      << "a later frames element starts again at the first remaining bone";
}

// 101 bones and 250 empty <frame/> elements. Bone 0 is not in the automatic pool, so 100 bones
// could fill 20 frames of 5. The total stops at 255, so only 5 automatic frames are added, holding
// bones 1 to 25.
TEST_F(Settings, AutomaticFramesStopAt255) {
  PmdData pmd;
  for (int i = 0; i < 101; ++i) pmd.bones.push_back({u"b" + s3d::ToString(i), {}, -1, 0, 1, 0, {}});
  std::string frames = "<frames enum-number=\"5\">";
  for (int i = 0; i < 250; ++i) frames += "<frame/>";
  SettingsBones bones(pmd);
  readFrameSettings(pmd, settings(frames + "</frames>"), bones);
  ASSERT_EQ(pmd.frames.size(), 255u);
  EXPECT_EQ(pmd.frames[250].bones, (Array<int32>{1, 2, 3, 4, 5}));
  EXPECT_EQ(pmd.frames[254].bones, (Array<int32>{21, 22, 23, 24, 25}));
  EXPECT_EQ(pmd.frames[254].name, u"bones255");
}

// When both <model-name> and <model-name-ja> are present, the -ja one is used. An empty
// <model-name-en> clears the English name set before. <comment> is not handled by this reader.
TEST_F(Settings, ModelNames) {
  PmdData pmd = doll();
  pmd.englishName = u"Model name";
  readHeaderSettings(pmd, settings(R"(
    <header>
      <model-name>  人形
         一号 </model-name>
      <model-name-ja>人形二号</model-name-ja>
      <model-name-en></model-name-en>
      <comment>not read here</comment>
    </header>)"));
  EXPECT_EQ(pmd.name, u"人形二号");
  EXPECT_EQ(pmd.englishName, u"");
  readHeaderSettings(pmd, settings("<header><model-name>  人形\n   一号 </model-name></header>"));
  EXPECT_EQ(pmd.name, u"人形 一号") << "white space trimmed and collapsed";
}

// 20000 unknown bones and IK targets add nothing. Each <frame> is still kept even though none of
// its bones exists.
TEST_F(Settings, HugeFileOfUnknownNames) {
  PmdData pmd = doll();
  std::string inner = "<bones>";
  for (int i = 0; i < 20000; ++i)
    inner += "<bone name=\"ない骨" + std::to_string(i) + "\" type=\"3\"><rigid/></bone>";
  inner += "</bones><iks>";
  for (int i = 0; i < 20000; ++i) inner += "<ik name=\"足ＩＫ\" target=\"x" + std::to_string(i) + "\"/>";
  inner += "</iks><frames>";
  for (int i = 0; i < 20000; ++i) inner += "<frame><in>y" + std::to_string(i) + "</in></frame>";
  const s3d::XMLElement root = settings(inner + "</frames>");
  SettingsBones bones(pmd);
  readBoneSettings(pmd, root, bones);
  readIkSettings(pmd, root, bones);
  readFrameSettings(pmd, root, bones);
  EXPECT_TRUE(pmd.rigidBodies.empty());
  EXPECT_TRUE(pmd.iks.empty());
  EXPECT_EQ(pmd.bones[1].type, 1);
  EXPECT_EQ(pmd.frames.size(), 20000u) << "kept in memory; the export refuses more than 255";
}

// The same settings in every encoding must find the Japanese bones.
TEST(SettingsEncoding, JapaneseBoneNamesMatchInEveryEncoding) {
  // Shift-JIS is declared under two spellings; cp932 comes with no declaration at all; there is
  // UTF-16LE with a byte order mark and UTF-8. Every form must match 腕's type 5 with rot-parent 肩
  // (1), the IK child ひざ (6), the frame and the model name.
  for (const char* file :
       {"settings_shift_jis_declared.xml", "settings_windows31j_declared.xml",
        "settings_cp932_undeclared.xml", "settings_utf16le_bom.xml", "settings_utf8.xml"}) {
    PmdData pmd = doll();
    const s3d::XMLReader xml(String::FromUTF8(std::string(VANTREL_FIXTURES_DIR "/pmd/") + file));
    ASSERT_TRUE(xml.isOpened()) << file;
    SettingsBones bones(pmd);
    readBoneSettings(pmd, xml.root(), bones);
    readIkSettings(pmd, xml.root(), bones);
    readFrameSettings(pmd, xml.root(), bones);
    readHeaderSettings(pmd, xml.root());
    EXPECT_EQ(pmd.bones[2].type, 5) << file;
    EXPECT_EQ(pmd.bones[2].ikParent, 1) << file;
    ASSERT_EQ(pmd.iks.size(), 1u) << file;
    EXPECT_EQ(pmd.iks[0].children, (Array<int32>{6})) << file;
    ASSERT_EQ(pmd.frames.size(), 1u) << file;
    EXPECT_EQ(pmd.frames[0].name, u"腕まわり") << file;
    EXPECT_EQ(pmd.frames[0].bones, (Array<int32>{1, 2})) << file;
    EXPECT_EQ(pmd.name, u"テスト人形") << file;
  }
}

// Every spelling Japanese editors write in the declaration means code page 932.
TEST(SettingsEncoding, DeclaredShiftJisSpellings) {
  // A fresh folder for each spelling; every one must read the header name and the bone ひざ.
  for (const char* encoding : {"Shift_JIS", "shift-jis", "SJIS", "cp932", "Windows-31J"}) {
    TempDir dir{test::kSpacedJapanesePrefix};
    dir.write("設定.xml", std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\n<model>" +
                              "<header><model-name>" + String(u"表示名").narrow() + "</model-name></header>" +
                              "<bones><bone name=\"" + String(u"ひざ").narrow() +
                              "\" type=\"3\"/></bones></model>");
    PmdData pmd = doll();
    const s3d::XMLReader xml(dir.str("設定.xml"));
    ASSERT_TRUE(xml.isOpened()) << encoding;
    readHeaderSettings(pmd, xml.root());
    SettingsBones bones(pmd);
    readBoneSettings(pmd, xml.root(), bones);
    EXPECT_EQ(pmd.name, u"表示名") << encoding;
    EXPECT_EQ(pmd.bones[6].type, 3) << encoding;
  }
}

struct CommentCase {
  const char* file;
  const char16_t* text;
};

// CP932 with CRLF line ends must read back with "\n", and the UTF-16 files in either byte order
// with their byte order mark.
TEST(Comments, EveryEncodingReadsTheSameText) {
  const CommentCase cases[] = {
      {"comment_utf8.txt", u"変換したモデルです。\n二行目 ♪"},
      {"comment_cp932_crlf.txt", u"変換したモデルです。\n二行目 ♪"},
      {"comment_utf16le_bom.txt", u"変換したモデルです。\n二行目 ♪"},
      {"comment_utf16be_bom.txt", u"変換したモデルです。\n二行目 ♪"},
  };
  for (const CommentCase& c : cases) {
    const CommentText read = readCommentText(String::FromUTF8(std::string(VANTREL_FIXTURES_DIR "/pmd/") + c.file));
    ASSERT_EQ(read.error, s3d::FileSystem::ReadError::none) << c.file;
    EXPECT_EQ(read.text, c.text) << c.file;
  }
}

// For "ない" there is no comment file, so nothing changes and no failure is set. For "空 の" the empty
// Japanese file replaces the builder's comment with "". The English file is missing there, so its
// comment stays, and an empty file is no failure.
TEST(Comments, MissingEmptyAndUndecodableFiles) {
  TempDir dir{test::kSpacedJapanesePrefix};
  dir.write("空 の_ja.txt", "");
  PreparedExport prepared;
  prepared.pmd.comment = u"builder's";
  prepared.pmd.englishComment = u"Comment.";
  applySideFiles(prepared, dir.str("ない"), {false, true});
  EXPECT_EQ(prepared.pmd.comment, u"builder's");
  EXPECT_EQ(prepared.pmd.englishComment, u"Comment.");
  applySideFiles(prepared, dir.str("空 の"), {false, true});
  EXPECT_EQ(prepared.pmd.comment, u"");
  EXPECT_EQ(prepared.pmd.englishComment, u"Comment.");
  EXPECT_FALSE(prepared.failure);

  // bytes that fit neither encoding still give a text, its broken parts replaced
  const CommentText undecodable = readCommentText(String::FromUTF8(VANTREL_FIXTURES_DIR "/pmd/comment_undecodable.txt"));
  ASSERT_EQ(undecodable.error, s3d::FileSystem::ReadError::none);
  EXPECT_TRUE(undecodable.text.startsWith(u"あ")) << undecodable.text.toUTF8();
  EXPECT_TRUE(undecodable.text.includes(u" end")) << undecodable.text.toUTF8();
}

}  // namespace
}  // namespace vantrel
