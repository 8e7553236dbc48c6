// Trimmed real files: what each one shows, and every prefix of each read without harm.
#include <gtest/gtest.h>

#include <memory>

#include "mqo/reader.h"
#include "tests/mqo/mqo_test_support.h"

namespace vantrel {
namespace {

std::unique_ptr<MqoDocument> readFixture(const char* name) {
  auto doc = std::make_unique<MqoDocument>();
  doc->path = s3d::String::FromUTF8(test::fixturePath(name));
  EXPECT_TRUE(readMqoDocument(*doc, s3d::TextReader(doc->path))) << name;
  return doc;
}

TEST(Fixtures, MikuFacesHaveThreeCornersAndTheirUvs) {
  const auto doc = readFixture("miku_space_after_parenthesis.mqo");
  ASSERT_EQ(doc->objects.size(), 1u);
  const MqoObject& obj = doc->objects[0];
  EXPECT_EQ(obj.name, u"\u80AFiku1");  // the stray lead byte takes the "m" with it
  EXPECT_EQ(obj.vertices.size(), 8u);
  ASSERT_EQ(obj.faces.size(), 6u);
  EXPECT_EQ(obj.faces[0].vertexIndices, (Array<int32>{0, 1, 2}));
  EXPECT_EQ(obj.faces[0].uvs[0], Vec2(0.432553, 0.487588));
  EXPECT_EQ(obj.faces[0].uvs[2], Vec2(0.438532, 0.492611));
  ASSERT_EQ(doc->materials.size(), 2u);
  EXPECT_EQ(doc->materials[0].amb, 0.2431666666666666666666666667);
  EXPECT_EQ(doc->materials[1].tex, u"eyeM2.bmp");
}

TEST(Fixtures, PhoenixLightNamesAndColours) {
  const auto doc = readFixture("phoenix_lead_byte_names.mqo");
  ASSERT_EQ(doc->scene.dirlights.size(), 1u);
  EXPECT_EQ(doc->scene.head, -37.0264);
  ASSERT_EQ(doc->materials.size(), 4u);
  EXPECT_EQ(doc->materials[0].col, ColorF(0, 0.667, 1, 0.4));
  EXPECT_EQ(doc->materials[2].name.size(), 1u);  // lead byte 8D takes the "c" as its trail byte
  EXPECT_EQ(doc->materials[3].tex, u"hane.png");
  ASSERT_EQ(doc->objects.size(), 1u);
  EXPECT_EQ(doc->objects[0].name, u"bdef:body");
  EXPECT_EQ(doc->objects[0].color_type, 1);
  ASSERT_EQ(doc->objects[0].faces.size(), 2u);
  EXPECT_EQ(doc->objects[0].faces[1].vertexIndices, (Array<int32>{1, 5, 2, 4}));
  EXPECT_EQ(doc->objects[0].faces[1].material, 3);
  EXPECT_EQ(doc->objects[0].faces[1].uvs.size(), 4u);
}

TEST(Fixtures, MaterialEx2AndVcolBeforeCol) {
  const auto doc = readFixture("materialex2_vcol_before_col.mqo");
  ASSERT_EQ(doc->materials.size(), 1u);
  const MqoMaterial& m = doc->materials[0];
  EXPECT_EQ(m.col, ColorF(1.000, 0.282, 0.298, 0.762));
  EXPECT_EQ(m.refract, 1.3);
  ASSERT_TRUE(m.ex);
  EXPECT_EQ(m.ex->shaderName, u"glTF");
  EXPECT_EQ(m.ex->toon, 1);
  ASSERT_EQ(doc->objects.size(), 1u);  // the skipped mapping blocks do not swallow the object
  EXPECT_EQ(doc->objects[0].faces.size(), 6u);
}

TEST(Fixtures, BVertexEndsTheReading) {
  const auto doc = readFixture("bvertex.mqo");
  EXPECT_TRUE(doc->objects.empty());
  EXPECT_EQ(doc->scene.head, -0.78);
}

TEST(Fixtures, AutocsgThumbnailAndNgons) {
  const auto doc = readFixture("autocsg_ngons.mqo");
  ASSERT_TRUE(doc->thumbnail);
  EXPECT_EQ(doc->thumbnail->lines.size(), 2u);
  EXPECT_EQ(doc->materials.size(), 2u);
  ASSERT_EQ(doc->objects.size(), 1u);
  const MqoObject& obj = doc->objects[0];
  EXPECT_EQ(obj.name, u"mugcup:SUB");
  EXPECT_EQ(obj.translation, Vec3(0, 1, 0));
  EXPECT_EQ(obj.vertices.size(), 71u);
  EXPECT_EQ(obj.vertices[8].x, 6.12323426e-17);
  ASSERT_EQ(obj.faces.size(), 3u);
  EXPECT_EQ(obj.faces[0].vertexIndices.size(), 5u);
  EXPECT_EQ(obj.faces[1].vertexIndices.size(), 66u);
  EXPECT_EQ(obj.faces[2].vertexIndices.size(), 3u);
}

TEST(Fixtures, NinjaShiftJisNames) {
  const auto doc = readFixture("ninja_cp932_names.mqo");
  ASSERT_EQ(doc->objects.size(), 2u);
  EXPECT_EQ(doc->objects[0].name, u"face-頭");
  EXPECT_EQ(doc->objects[1].name, u"katana-恥骨");
  EXPECT_EQ(doc->objects[0].faces[1].vertexIndices, (Array<int32>{3, 4, 1}));
}

TEST(Fixtures, BumpWithoutTexture) {
  const auto doc = readFixture("block_bump.mqo");
  ASSERT_EQ(doc->materials.size(), 1u);
  EXPECT_FALSE(doc->materials[0].tex);
  EXPECT_EQ(doc->materials[0].bump, u"stonewallnormal_mini.png");
  EXPECT_EQ(doc->materials[0].amb, 0.2);
}

// A "}" inside a quoted material name or texture path ended the Material chunk there: the
// materials after it were lost and the rest read as top-level lines.
TEST(Fixtures, BraceInMaterialTextsEndedTheChunk) {
  const auto doc = readFixture("brace_in_material_texts.mqo");
  ASSERT_EQ(doc->materials.size(), 3u);
  EXPECT_EQ(doc->materials[0].name, u"a}");
  EXPECT_EQ(doc->materials[1].tex, u"C:\\tex}ture\\skin.png");
  EXPECT_EQ(doc->materials[2].col, ColorF(0, 0, 1, 1));
  ASSERT_EQ(doc->objects.size(), 1u);
  EXPECT_EQ(doc->objects[0].name, u"after");
  EXPECT_EQ(doc->objects[0].faces.size(), 1u);
}

// A block opened and closed on its own line used to open a level that the skip then closed
// only at the next closing line, swallowing the chunks or entry lines after it.
TEST(Fixtures, OneLineBlockSwallowedWhatFollowed) {
  const auto doc = readFixture("one_line_blocks.mqo");
  ASSERT_EQ(doc->materials.size(), 2u);
  ASSERT_TRUE(doc->materials[0].ex);
  EXPECT_EQ(doc->materials[0].ex->toon, 3);
  EXPECT_EQ(doc->materials[0].ex->edge, 0);
  ASSERT_TRUE(doc->materials[1].ex);
  EXPECT_EQ(doc->materials[1].ex->toon, 5);
  ASSERT_EQ(doc->objects.size(), 3u);
  EXPECT_EQ(doc->objects[0].vertices.size(), 1u);
  EXPECT_EQ(doc->objects[1].name, u"second");
  EXPECT_EQ(doc->objects[2].depth, 2);
}

// Each prefix is a file cut off anywhere: the reading must end cleanly, with true once the
// header line is whole.
TEST(Fixtures, EveryPrefixReads) {
  for (const char* name : {"miku_space_after_parenthesis.mqo", "phoenix_lead_byte_names.mqo",
                           "materialex2_vcol_before_col.mqo", "bvertex.mqo", "autocsg_ngons.mqo",
                           "ninja_cp932_names.mqo", "block_bump.mqo", "one_line_blocks.mqo"}) {
    const std::string bytes = test::fileBytes(test::fixturePath(name));
    ASSERT_FALSE(bytes.empty()) << name;
    for (size_t n = 0; n <= bytes.size(); ++n) {
      MqoDocument doc;
      const bool ok = test::readBytes(std::string_view(bytes).substr(0, n), doc);
      // cut between CR and LF, the first line still ends in a CR and is no header
      const bool whole = n >= 20 && !(n == 21 && bytes[20] == '\r');
      ASSERT_EQ(ok, whole) << name << " cut at " << n;
    }
  }
}

}  // namespace
}  // namespace vantrel
