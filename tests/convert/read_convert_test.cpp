// Files read by the MQO reader and converted: a small fixture, and every file of the corpus.
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/convert_document.h"
#include "mqo/reader.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The corpus root comes from the VANTREL_CORPUS_DIR definition; MQO files are searched below its
// mqo directory.
fs::path corpus() { return fs::path(VANTREL_CORPUS_DIR) / "mqo"; }

// The error_code overload turns a missing corpus into an empty list instead of an exception;
// sorting fixes the order of files and so of any failures.
Array<fs::path> corpusFiles() {
  Array<fs::path> files;
  std::error_code error;
  if (!fs::is_directory(corpus(), error)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(corpus())) {
    if (entry.is_regular_file() && entry.path().extension() == ".mqo") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Clears what an earlier read left, stores the file's path in the document, reads the file as text
// and returns whether the reader succeeded.
bool read(MqoDocument& document, const fs::path& file) {
  document.clear();
  document.path = String::FromUTF8(file.string());
  return readMqoDocument(document, s3d::TextReader(document.path));
}

// Triangle indices a material gets from an object: 3 (n - 2) per face with valid corners,
// twice that for double-sided faces.
size_t expectedCount(const MqoObject& object, const Array<MqoMaterial>& materials, size_t g, bool doubled) {
  // Faces of another material, with fewer than 3 corners, or with any corner outside the vertices
  // give nothing, and a negative material never equals g. A pentagon gives 3 triangles, so 9
  // indices; a quad of a material with non-zero dbls gives 6, or 12 when doubled is set.
  size_t count = 0;
  for (const MqoFace& f : object.faces) {
    if (f.material != static_cast<int32>(g) || f.vertexIndices.size() < 3) continue;
    bool inRange = true;
    for (int32 v : f.vertexIndices) inRange = inRange && v >= 0 && static_cast<size_t>(v) < object.vertices.size();
    if (!inRange) continue;
    const size_t triangles = f.vertexIndices.size() - 2;
    count += 3 * triangles * (doubled && materials[g].dbls != 0 ? 2 : 1);
  }
  return count;
}

// Checks the converted model's shape against the document, whatever the file holds, so the same
// check serves the fixture and the whole corpus.
void expectMatchesDocument(const ConvertedModel& model, const MqoDocument& document, bool doubled) {
  ASSERT_EQ(model.parts.size(), document.objects.size());
  ASSERT_EQ(model.meshes.size(), model.parts.size());
  ASSERT_EQ(model.materials.size(), document.materials.size());
  ASSERT_EQ(model.textures.size(), document.materials.size());
  for (const s3d::DynamicTexture& t : model.textures) EXPECT_FALSE(t.isEmpty());
  for (size_t i = 0; i < model.parts.size(); ++i) {
    const ModelPart& part = model.parts[i];
    const MqoObject& object = document.objects[i];
    SCOPED_TRACE(testing::Message() << "part " << i);
    // A parent is -1 or an earlier part, so each parent is converted before its children.
    EXPECT_TRUE(part.parent == -1 || (part.parent >= 0 && static_cast<size_t>(part.parent) < i));
    ASSERT_EQ(part.indexGroups.size(), document.materials.size());
    size_t total = 0;
    for (size_t g = 0; g < part.indexGroups.size(); ++g) {
      // Groups lie end to end in material order: each base is the sum of the earlier counts.
      EXPECT_EQ(part.indexGroups[g].base, static_cast<int32>(total));
      EXPECT_EQ(part.indexGroups[g].count(), expectedCount(object, document.materials, g, doubled)) << "group " << g;
      total += part.indexGroups[g].count();
    }
    ASSERT_EQ(part.meshData.indices.size(), total);
    for (uint32 index : part.meshData.indices) ASSERT_LT(index, part.meshData.vertices.size());
    // Smooth parts keep one vertex per object vertex and UV splits only append, so there are at
    // least as many.
    if (object.shading != 0) {
      EXPECT_GE(part.meshData.vertices.size(), object.vertices.size());
    }
  }
}

// Converted at scale 0.1 with double-sided faces on and cut mode cut02; the values below rest on
// what two_parts.mqo holds.
TEST(ReadConvert, FixtureWithTwoParts) {
  MqoDocument document;
  ASSERT_TRUE(read(document, fs::path(VANTREL_FIXTURES_DIR) / "convert" / "two_parts.mqo"));
  ConvertedModel model;
  convertDocument(model, document, 0.1, {u"addFaceForDouble", u"cut02"});
  expectMatchesDocument(model, document, true);

  ASSERT_EQ(model.materials.size(), 2u);
  EXPECT_EQ(model.materials[0].diffuse, (ColorF{0.8, 0.8 * 0.5, 0.8 * 0.25, 1}));
  EXPECT_EQ(model.materials[0].toon, -1);
  EXPECT_EQ(model.materials[1].toon, 3);
  EXPECT_EQ(model.materials[1].edge, 0);
  EXPECT_EQ(model.materials[1].texture, u"tex.png");
  EXPECT_EQ(model.textures[1].width(), 32);  // no such file beside the fixture

  ASSERT_EQ(model.parts.size(), 2u);
  const ModelPart& base = model.parts[0];
  EXPECT_EQ(base.name, u"base");
  EXPECT_EQ(base.tail, 1);
  EXPECT_EQ(base.position, (Vec3{0, 10 * 0.1, -20 * 0.1}));
  // flat: the pentagon's three triangles and the double-sided quad's two, each twice;
  // the triangle naming vertex 9 of 5 adds nothing
  EXPECT_EQ(base.meshData.vertices.size(), 15u);
  EXPECT_EQ(base.indexGroups[0].count(), 9u);
  EXPECT_EQ(base.indexGroups[1].count(), 12u);
  EXPECT_EQ(base.indexGroups[1].base, 9);
  EXPECT_EQ(base.meshData.vertices[5].position, (s3d::Float3{0.05f, 0.2f, -0.0f}));

  const ModelPart& arm = model.parts[1];
  EXPECT_EQ(arm.parent, 0);
  EXPECT_EQ(arm.meshData.vertices.size(), 3u);
  EXPECT_EQ(arm.meshData.indices, (Array<uint32>{0, 1, 2, 2, 1, 0}));
  EXPECT_EQ(arm.meshData.vertices[1].texcoord, (s3d::Float2{1, 0}));
  EXPECT_FLOAT_EQ(arm.rotation.y, -0.70710677f);
  EXPECT_EQ(arm.bindRotation, arm.rotation);
  EXPECT_EQ(arm.bindPosition, (Vec3{0.1f, 1, -2}));
}

// Each readable corpus file is converted in all three cut modes with double-sided faces on; files
// the reader refuses are skipped, but more than half must read. A missing corpus skips the test.
TEST(CorpusConvert, EveryFileConvertsInEveryMode) {
  const Array<fs::path> files = corpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << corpus();
  size_t converted = 0;
  for (const fs::path& file : files) {
    MqoDocument document;
    if (!read(document, file)) continue;
    for (const char16_t* mode : {u"cut00", u"cut01", u"cut02"}) {
      SCOPED_TRACE(testing::Message() << file.string() << " " << String(mode).toUTF8());
      ConvertedModel model;
      convertDocument(model, document, 0.1, {u"addFaceForDouble", mode});
      expectMatchesDocument(model, document, true);
    }
    ++converted;
  }
  EXPECT_GT(converted, files.size() / 2);
}

// The material names its texture in other letter case than the file on disk; 256 by 256 shows the
// file was loaded, where a missing file gives the 32-wide texture seen in the fixture test.
TEST(CorpusConvert, TextureNamedInOtherLetterCaseIsFound) {
  const fs::path file = corpus() / "danmakufu-projects/img/Default_Background_IceMountain.mqo";
  if (!fs::exists(file)) GTEST_SKIP() << "no corpus file " << file;
  MqoDocument document;
  ASSERT_TRUE(read(document, file));
  ConvertedModel model;
  // Scale 1.0 and no addFaceForDouble, so no reversed triangles are added.
  convertDocument(model, document, 1.0, {u"cut02"});
  ASSERT_EQ(model.textures.size(), 1u);
  EXPECT_EQ(model.materials[0].texture, u"Default_BackGround_IceMountain.bmp");
  EXPECT_EQ(model.textures[0].width(), 256);
  EXPECT_EQ(model.textures[0].height(), 256);
  ASSERT_EQ(model.parts.size(), 1u);
  EXPECT_EQ(model.parts[0].indexGroups[0].count(), 100u * 6);
}

}  // namespace
}  // namespace vantrel
