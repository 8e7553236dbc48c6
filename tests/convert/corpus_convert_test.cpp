// Converts every real MQO file of the corpus and checks the model against its document.
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/converted_model.h"
#include "mqo/reader.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Root of the MQO corpus, under the directory the build passes in VANTREL_CORPUS_DIR.
fs::path corpus() { return fs::path(VANTREL_CORPUS_DIR) / "mqo"; }

// Every .mqo regular file under the corpus, sorted so the run order does not depend on the
// directory listing. A missing corpus yields an empty list, which the tests turn into a skip.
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

bool read(MqoDocument& document, const fs::path& file) {
  // Clearing first lets one document be reused; the path is set before reading because it is what
  // TextReader opens.
  document.clear();
  document.path = String::FromUTF8(file.string());
  return readMqoDocument(document, s3d::TextReader(document.path));
}

// Triangle indices a material gets from an object: 3 (n - 2) per face with valid corners,
// twice that for double-sided faces.
size_t expectedCount(const MqoObject& object, const Array<MqoMaterial>& materials, size_t g, bool doubled) {
  size_t count = 0;
  for (const MqoFace& f : object.faces) {
    // Faces of other materials and faces of fewer than three corners add nothing.
    if (f.material != static_cast<int32>(g) || f.vertexIndices.size() < 3) continue;
    bool inRange = true;
    // One corner outside the vertex list drops the whole face.
    for (int32 v : f.vertexIndices) inRange = inRange && v >= 0 && static_cast<size_t>(v) < object.vertices.size();
    if (!inRange) continue;
    const size_t triangles = f.vertexIndices.size() - 2;
    // A pentagon gives 3 triangles, so 9 indices, or 18 when doubling is on and the material's
    // dbls is non-zero.
    count += 3 * triangles * (doubled && materials[g].dbls != 0 ? 2 : 1);
  }
  return count;
}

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
    // A parent always comes before its child.
    EXPECT_TRUE(part.parent == -1 || (part.parent >= 0 && static_cast<size_t>(part.parent) < i));
    ASSERT_EQ(part.indexGroups.size(), document.materials.size());
    size_t total = 0;
    for (size_t g = 0; g < part.indexGroups.size(); ++g) {
      // Groups are contiguous in material order: each base is the sum of the counts before it.
      EXPECT_EQ(part.indexGroups[g].base, static_cast<int32>(total));
      EXPECT_EQ(part.indexGroups[g].count(), expectedCount(object, document.materials, g, doubled)) << "group " << g;
      total += part.indexGroups[g].count();
    }
    ASSERT_EQ(part.meshData.indices.size(), total);
    for (uint32 index : part.meshData.indices) ASSERT_LT(index, part.meshData.vertices.size());
    // With non-zero shading the mesh has at least as many vertices as the object.
    if (object.shading != 0) {
      EXPECT_GE(part.meshData.vertices.size(), object.vertices.size());
    }
    // Conversion leaves no triangles stored on the document's faces.
    for (const MqoFace& f : object.faces) ASSERT_TRUE(f.triangles.empty());
  }
}

TEST(CorpusConvert, EveryFileConvertsInEveryMode) {
  const Array<fs::path> files = corpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << corpus();
  size_t converted = 0;
  for (const fs::path& file : files) {
    MqoDocument document;
    // Files the reader rejects are skipped, but the check after the loop still needs more than
    // half of them read.
    if (!read(document, file)) continue;
    // Each readable file is converted once per cut mode, always with doubled faces.
    for (const char16_t* mode : {u"cut00", u"cut01", u"cut02"}) {
      SCOPED_TRACE(testing::Message() << file.string() << " " << String(mode).toUTF8());
      ConvertedModel model;
      ASSERT_TRUE(model.convertDocument(document, 0.1, {u"addFaceForDouble", mode}));
      expectMatchesDocument(model, document, true);
    }
    ++converted;
  }
  EXPECT_GT(converted, files.size() / 2);
}

TEST(CorpusConvert, TextureNamedInOtherLetterCaseIsFound) {
  const fs::path file = corpus() / "danmakufu-projects/img/Default_Background_IceMountain.mqo";
  if (!fs::exists(file)) GTEST_SKIP() << "no corpus file " << file;
  MqoDocument document;
  ASSERT_TRUE(read(document, file));
  ConvertedModel model;
  ASSERT_TRUE(model.convertDocument(document, 1.0, {u"cut02"}));
  ASSERT_EQ(model.textures.size(), 1u);
  // The texture name is kept as the material writes it. The texture is 256×256, not the 32×32 one
  // that materials with no file get in the material test.
  EXPECT_EQ(model.materials[0].texture, u"Default_BackGround_IceMountain.bmp");
  EXPECT_EQ(model.textures[0].width(), 256);
  EXPECT_EQ(model.textures[0].height(), 256);
  ASSERT_EQ(model.parts.size(), 1u);
  EXPECT_EQ(model.parts[0].indexGroups[0].count(), 100u * 6);
}

}  // namespace
}  // namespace vantrel
