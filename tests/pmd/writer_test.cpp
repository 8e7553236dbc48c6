// The PMD byte layout, name fields, and a file written whole or not at all.
#include "pmd/writer.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "pmd/export.h"
#include "tests/pmd/model_builders.h"
#include "tests/support/temp_dir.h"

namespace vantrel {
namespace {

using Bytes = std::string;
using test::TempDir;

// Each value is cast to char, so 0xFF becomes the single byte FF rather than anything wider.
Bytes hex(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) b.push_back(static_cast<char>(v));
  return b;
}

Bytes zeros(size_t n) { return Bytes(n, '\0'); }

// Pads `text` with zero bytes up to `width`; `text` must be no longer than `width`.
Bytes field(const std::string& text, size_t width) { return text + zeros(width - text.size()); }

// Writes into a fresh folder and reads the bytes back before `dir` goes out of scope and removes
// the folder.
Bytes written(const PmdData& pmd) {
  TempDir dir{test::kSpacedJapanesePrefix};
  const PmdWriteResult result = writePmdFile(pmd, dir.str("out.pmd"));
  EXPECT_TRUE(result.written) << result.reason.english.toUTF8();
  return test::readBytes(dir.file("out.pmd"));
}

// 283 is "Pmd" (3) + version float (4) + model name (20) + comment (256). With no vertices, faces
// or materials, the counts end at byte 295.
constexpr size_t kCountsEnd = 283 + 4 + 4 + 4;  // header, vertex, face and material counts

TEST(WritePmd, EmptyDataGivesTheMinimalFile) {
  // The version 1.0 is the little-endian float 00 00 80 3F; the 276 zeros are the empty 20-byte
  // name and 256-byte comment.
  Bytes expected = "Pmd" + hex({0x00, 0x00, 0x80, 0x3F}) + zeros(276);
  expected += zeros(4 * 3 + 2 * 3);  // vertex, face, material counts; bone, IK, morph counts
  expected += zeros(1 + 1 + 4);      // morph list, frame names, frame entries
  // The 01 opens the English block; with no bones, morphs or frames it holds only the 20-byte name
  // and 256-byte comment, both empty.
  expected += hex({0x01}) + zeros(276);
  // Ten toon names, toon01.bmp to toon10.bmp, each in a 100-byte field.
  for (int k = 1; k <= 10; ++k)
    expected += field("toon" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".bmp", 100);
  expected += zeros(4 + 4);  // rigid bodies, joints
  // 283 + 18 + 6 + 277 + 1000 + 8 = 1592.
  ASSERT_EQ(expected.size(), 1592u);
  EXPECT_EQ(written(PmdData()), expected);
}

TEST(WritePmd, VertexRecord) {
  PmdData pmd;
  // A record is 38 bytes: position, normal and uv as 8 floats (32), two uint16 bone numbers, a
  // weight byte and an edge byte; 1.5 is 00 00 C0 3F.
  pmd.vertices.push_back({{1.5, 2, -3}, {0, 1, 0}, {0.25, 0.5}, 1, 2, 100, 1});
  const Bytes file = written(pmd);
  EXPECT_EQ(file.substr(283, 4), hex({1, 0, 0, 0}));
  EXPECT_EQ(file.substr(287, 38),
            hex({0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0xC0,  // position
                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00,  // normal
                 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x3F,                          // uv
                 0x01, 0x00, 0x02, 0x00, 100,  0x01}));
  // The count field already exists in the minimal file, so one vertex adds exactly its record.
  EXPECT_EQ(file.size(), 1592u + 38);
}

TEST(WritePmd, FacesMaterialAndBoneRecords) {
  PmdData pmd;
  pmd.vertices.resize(3);
  pmd.indices = {0, 2, 1};
  PmdMaterial m;
  m.diffuse = {1, 0.5, 0, 0.25};
  m.power = 2;
  m.specular = {0, 0, 1, 0.7};  // alphas of specular and ambient never reach the file
  m.ambient = {0.5, 0.5, 0.5, 0.3};
  m.toon = 255;
  m.edge = 1;
  m.faceVertexCount = 3;
  m.texture = u"skin.bmp";
  pmd.materials.push_back(m);
  PmdBone bone;
  bone.name = u"root";
  bone.parent = -1;
  bone.tail = 3;
  bone.type = 7;
  // As a uint16, 258 is written 02 01; a parent of -1 becomes FF FF.
  bone.ikParent = 258;
  bone.head = {0, 1, 0};
  pmd.bones.push_back(bone);

  const Bytes file = written(pmd);
  // Faces follow the header, the vertex count and three 38-byte vertices: 283 + 4 + 114 = 401.
  size_t at = 283 + 4 + 3 * 38;
  // A uint32 index count of 3, then each index as a uint16.
  EXPECT_EQ(file.substr(at, 10), hex({3, 0, 0, 0, 0, 0, 2, 0, 1, 0}));
  at += 10;
  // A material is 70 bytes: diffuse rgba 16, power 4, specular rgb 12, ambient rgb 12, toon byte
  // (255 is FF), edge byte, uint32 face vertex count and a 20-byte texture.
  EXPECT_EQ(
      file.substr(at, 4 + 70),
      hex({1,    0,    0,    0,                                                     // count
           0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0,    0,    0,    0,     // diffuse rgb
           0x00, 0x00, 0x80, 0x3E,                                                  // diffuse alpha
           0x00, 0x00, 0x00, 0x40,                                                  // power
           0,    0,    0,    0,    0,    0,    0,    0,    0x00, 0x00, 0x80, 0x3F,  // specular rgb
           0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0xFF, 0x01, 3, 0, 0, 0}) +
          field("skin.bmp", 20));
  at += 74;
  // A uint16 bone count, then one 39-byte bone: name 20, parent 2, tail 2, type 1, IK parent 2 and
  // head 12.
  EXPECT_EQ(file.substr(at, 2 + 39),
            hex({1, 0}) + field("root", 20) +
                hex({0xFF, 0xFF, 3, 0, 7, 0x02, 0x01, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0}));
}

TEST(WritePmd, IkRigidBodyAndJointRecords) {
  PmdData pmd;
  pmd.iks.push_back({5, 6, 40, 0.5f, {7, 8}});
  PmdRigidBody body;
  body.name = u"hip";
  body.bone = 2;
  body.group = 3;
  body.mask = 0x8001;
  body.shape = 1;
  body.mode = 2;
  pmd.rigidBodies.push_back(body);
  PmdJoint joint;
  joint.name = u"j";
  joint.rigidA = 1;
  joint.rigidB = 2;
  joint.springRotation = {0, 0, 2};
  pmd.joints.push_back(joint);

  const Bytes file = written(pmd);
  // A uint16 bone count of 0 and an IK count of 1, then target 5 and effector 6 as uint16. The
  // link count byte 2 is taken from the two links, followed by iterations as a uint16, the 0.5
  // limit and links 7 and 8.
  EXPECT_EQ(file.substr(kCountsEnd, 2 + 2 + 15),
            hex({0, 0, 1, 0, 5, 0, 6, 0, 2, 40, 0, 0x00, 0x00, 0x00, 0x3F, 7, 0, 8, 0}));
  // From the end, back over the joint section (4 + 124), one 83-byte body and the body count.
  const size_t rigid = file.size() - 4 - 124 - 83 - 4;
  EXPECT_EQ(file.substr(rigid, 4), hex({1, 0, 0, 0}));
  // Name 20, bone uint16, group byte, mask 0x8001 as 01 80 and shape byte, then three floats of
  // 1.0 and 24 zero bytes. Five floats 1, 0, 0, 1, 0 and the mode byte follow.
  EXPECT_EQ(file.substr(rigid + 4, 83),
            field("hip", 20) + hex({2, 0, 3, 0x01, 0x80, 1}) +
                hex({0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F}) + zeros(24) +
                hex({0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 2}));
  // A uint32 joint count, then the name and bodies 1 and 2 as uint32.
  EXPECT_EQ(file.substr(file.size() - 128, 4 + 28),
            hex({1, 0, 0, 0}) + field("j", 20) + hex({1, 0, 0, 0, 2, 0, 0, 0}));
  // The joint record ends with the spring rotation, whose z of 2.0 is 00 00 00 40.
  EXPECT_EQ(file.substr(file.size() - 4), hex({0, 0, 0, 0x40}));
}

TEST(WritePmd, FrameEntriesAreNumberedFromOne) {
  PmdData pmd = test::makeBones({u"a", u"b", u"c"});
  pmd.frames.push_back({u"first", u"First", {1, 2}});
  pmd.frames.push_back({u"second", u"Second", {0}});
  const Bytes file = written(pmd);
  // Past the uint16 bone count and three 39-byte bones.
  size_t at = kCountsEnd + 2 + 3 * 39;
  EXPECT_EQ(file.substr(at, 5), hex({0, 0, 0, 0, 0})) << "no IKs, no morphs, empty morph list";
  at += 5;
  // A one-byte frame-name count, then each name in 50 bytes.
  EXPECT_EQ(file.substr(at, 1 + 100), hex({2}) + field("first", 50) + field("second", 50));
  at += 101;
  // A uint32 entry count of 3, then each entry as a uint16 bone and a frame byte counted from 1:
  // bones 1 and 2 in frame 1, bone 0 in frame 2.
  EXPECT_EQ(file.substr(at, 4 + 9), hex({3, 0, 0, 0, 1, 0, 1, 2, 0, 1, 0, 0, 2}));
  at += 13;
  EXPECT_EQ(file.substr(at, 1), hex({1})) << "the English block starts with 01";
  // Skips the English flag, English name (20) and English comment (256).
  at += 1 + 20 + 256;
  // Three empty 20-byte English bone names come before the English frame names.
  EXPECT_EQ(file.substr(at, 3 * 20 + 2 * 50), zeros(60) + field("First", 50) + field("Second", 50));
}

TEST(WritePmd, ModelNamesAreCutToTheirFields) {
  PmdData pmd;
  // With 25 characters, the Japanese-side name keeps 19 bytes and a closing zero, while the
  // English name fills all 20.
  pmd.name = String(25, u'n');
  pmd.englishName = String(25, u'e');
  pmd.comment = u"変換";
  const Bytes file = written(pmd);
  EXPECT_EQ(file.substr(7, 20), std::string(19, 'n') + zeros(1));
  // Two double-byte characters take four bytes, and zeros fill the rest of the comment field.
  EXPECT_EQ(file.substr(27, 5), hex({0x95, 0xCF, 0x8A, 0xB7, 0x00}));
  // From the end, back over the two body and joint counts, the ten toon names, the English comment
  // and the English name.
  const size_t english = file.size() - 8 - 1000 - 256 - 20;
  EXPECT_EQ(file.substr(english - 1, 1), hex({1}));
  EXPECT_EQ(file.substr(english, 20), std::string(20, 'e')) << "the English model name uses all 20 bytes";
}

// With `keepLast`, the field's last byte stays zero, as the 19 + 1 cases show. `fitted` is the
// expected result: whether the whole text fit.
struct NameCase {
  std::u16string_view text;
  int32 width;
  bool keepLast;
  Bytes bytes;
  bool fitted;
};

TEST(EncodeFixedName, CutsWithoutSplittingDoubleByteCharacters) {
  // Twenty bytes: ten double-byte characters encoded as the cases below expect.
  const Bytes a10 = [] {
    Bytes b;
    for (int i = 0; i < 10; ++i) b += hex({0x82, 0xA0});
    return b;
  }();
  const NameCase cases[] = {
      {u"nnnnnnnnnnnnnnnnnnn", 20, true, std::string(19, 'n') + zeros(1), true},
      {u"nnnnnnnnnnnnnnnnnnnnnnnnn", 20, true, std::string(19, 'n') + zeros(1), false},
      {u"eeeeeeeeeeeeeeeeeeee", 20, false, std::string(20, 'e'), true},
      {u"eeeeeeeeeeeeeeeeeeeeeeeee", 20, false, std::string(20, 'e'), false},
      // ten double-byte characters: nine fit, the tenth's lead byte is dropped
      {u"ああああああああああ", 20, true, a10.substr(0, 18) + zeros(2), false},
      // one single-byte and ten double-byte: 19 bytes, the last character complete
      {u"aああああああああああ", 20, true, "a" + a10.substr(0, 18) + zeros(1), false},
      {u"Pmd", 3, false, "Pmd", true},
      {u"", 4, true, zeros(4), true},
      // a character code page 932 lacks becomes its default character
      {u"a한b", 5, true, "a?b" + zeros(2), true},
      // text after a zero unit is not written
      {std::u16string_view(u"ab\0cd", 5), 6, true, "ab" + zeros(4), true},
  };
  for (const NameCase& c : cases) {
    std::array<s3d::uint8, 32> out;
    // The 0xEE fill shows any byte the call leaves untouched, and exposes a write past `width`.
    out.fill(0xEE);
    const String text(c.text);
    EXPECT_EQ(encodeFixedName(out.data(), c.width, c.keepLast, text), c.fitted) << text.toUTF8();
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(c.width)), c.bytes)
        << text.toUTF8();
    EXPECT_EQ(out[static_cast<size_t>(c.width)], 0xEE) << "nothing beyond the field";
  }
}

TEST(EncodeFixedName, CutKeepsCompleteCharacterWhateverItsSecondByte) {
  // 表 is 95 5C: a second byte in the ASCII range must not be mistaken for a character
  std::array<s3d::uint8, 4> out{};
  // With `keepLast`, three bytes are usable: the first character takes two, the second cannot fit
  // in the one left, and the call reports a cut.
  EXPECT_FALSE(encodeFixedName(out.data(), 4, true, u"表表"));
  EXPECT_EQ(Bytes(reinterpret_cast<const char*>(out.data()), 4), hex({0x95, 0x5C, 0, 0}));
}

TEST(WritePmdFile, ReplacesAnExistingFileWhole) {
  TempDir dir{test::kSpacedJapanesePrefix};
  // The old file is longer than the 1592-byte result, so a file that was overwritten in place but
  // not shortened would fail the size check.
  dir.write("model.pmd", std::string(5000, 'x'));
  const PmdWriteResult result = writePmdFile(PmdData(), dir.str("model.pmd"));
  ASSERT_TRUE(result.written) << result.reason.english.toUTF8();
  EXPECT_EQ(std::filesystem::file_size(dir.file("model.pmd")), 1592u);
  EXPECT_EQ(dir.entryCount(), 1u) << "no temporary file left";
}

TEST(WritePmdFile, CreatesMissingFolders) {
  TempDir dir{test::kSpacedJapanesePrefix};
  // The missing folders include one whose name holds a space and Japanese characters.
  ASSERT_TRUE(writePmdFile(PmdData(), dir.str("出力 先/sub/model.pmd")).written);
  EXPECT_EQ(std::filesystem::file_size(dir.file("出力 先/sub/model.pmd")), 1592u);
}

TEST(WritePmdFile, FailureLeavesNoFileAndKeepsTheOldOne) {
  TempDir dir{test::kSpacedJapanesePrefix};
  dir.write("plain file", "keep");
  std::filesystem::create_directory(dir.file("a folder.pmd"));
  dir.write("a folder.pmd/inside", "keep");

  // a folder cannot be created below a file
  PmdWriteResult result = writePmdFile(PmdData(), dir.str("plain file/model.pmd"));
  EXPECT_FALSE(result.written);
  EXPECT_NE(result.reason.english.toUTF8().find("cannot write"), std::string::npos) << result.reason.english.toUTF8();

  // the target is a folder: the finished file cannot take its place
  result = writePmdFile(PmdData(), dir.str("a folder.pmd"));
  EXPECT_FALSE(result.written);
  EXPECT_NE(result.reason.english.toUTF8().find("cannot write"), std::string::npos);
  EXPECT_EQ(test::readBytes(dir.file("a folder.pmd/inside")), "keep");
  EXPECT_EQ(test::readBytes(dir.file("plain file")), "keep");
  // Only "plain file" and "a folder.pmd" remain.
  EXPECT_EQ(dir.entryCount(), 2u) << "no temporary file left";
}

TEST(WritePmdFile, DataBeyondALimitWritesNothing) {
  TempDir dir{test::kSpacedJapanesePrefix};
  dir.write("model.pmd", "old");
  PmdData pmd;
  // 256 frames cannot fit the one-byte frame count, so the write is refused before the old file is
  // touched.
  pmd.frames.resize(256);
  const PmdWriteResult result = writePmdFile(pmd, dir.str("model.pmd"));
  EXPECT_FALSE(result.written);
  EXPECT_NE(result.reason.english.toUTF8().find("255 display frames"), std::string::npos) << result.reason.english.toUTF8();
  EXPECT_EQ(test::readBytes(dir.file("model.pmd")), "old");
  EXPECT_EQ(dir.entryCount(), 1u);
}

// A write that fell short must keep the target even when the writer itself saw no failure.
TEST(CommitPmdFile, ReplacesTheTargetOnlyWhenEveryWriteWasWhole) {
  for (const bool allWritten : {false, true}) {
    TempDir dir{test::kSpacedJapanesePrefix};
    dir.write("model.pmd", "old");
    s3d::BinaryWriter writer;
    ASSERT_TRUE(writer.openReplacing(dir.str("model.pmd")));
    ASSERT_EQ(writer.write("new", 3), 3u);
    EXPECT_EQ(commitPmdFile(writer, allWritten), allWritten);
    // Drops the committed writer before the file is read back and the folder is counted.
    writer = s3d::BinaryWriter();
    EXPECT_EQ(test::readBytes(dir.file("model.pmd")), allWritten ? "new" : "old") << allWritten;
    EXPECT_EQ(dir.entryCount(), 1u) << "no temporary file left";
  }
}

TEST(WritePmd, UnopenedWriterReportsFailure) {
  s3d::BinaryWriter writer;
  // A writer that was never opened makes `writePmd` return false.
  EXPECT_FALSE(writePmd(PmdData(), writer));
}

}  // namespace
}  // namespace vantrel
