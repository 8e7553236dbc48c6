// Every real file of the shared corpus against the counts its sources table gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

#include "mqo/reader.h"

namespace vantrel {
namespace {

// One row of the sources table: objects and vertices are totals over the whole document, and
// corners maps a face's corner count to how many faces have it.
struct CorpusFile {
  const char* path;
  size_t objects;
  size_t vertices;
  std::map<size_t, size_t> corners;  // face corner count -> number of faces
};

// The table's rows; the BVertex file stops the reading at its only object.
const CorpusFile kCorpus[] = {
    {"artoolkitdemo/Data/miku.mqo", 12, 1122, {{3, 2001}}},
    {"blender-mqo/mqo_files/normal.mqo", 1, 8, {{4, 6}}},
    {"blender-mqo/mqo_files/single_material_with_materialex2.mqo", 1, 8, {{4, 6}}},
    {"blender-mqo/mqo_files/single_object_with_bvertex.mqo", 0, 0, {}},
    {"blender-mqo/mqo_files/single_object_with_edge.mqo", 1, 11, {{2, 2}, {4, 6}}},
    {"blender-mqo/mqo_files/texture.mqo", 1, 8, {{4, 6}}},
    {"blender-mqo/mqo_files/vertexattr.mqo", 1, 8, {{4, 6}}},
    {"danmakufu-projects/img/Default_Background_IceMountain.mqo", 1, 121, {{4, 100}}},
    {"effekseer/Model/block.mqo", 1, 8, {{4, 6}}},
    {"glutmetaseq/ninja.mqo", 17, 6567, {{3, 10518}}},
    {"graphic_engine/svres/rx5.mqo", 1, 3778, {{3, 668}, {4, 3059}}},
    {"graphic_engine/svres/suv.mqo", 1, 6587, {{3, 12441}}},
    {"kaizpatchx/assets/minecraft/models/ohmi220.mqo", 63, 10523, {{3, 2265}, {4, 9448}}},
    {"kaizpatchx/assets/rtm/models/Model_ExplosionR.mqo", 5, 17350, {{3, 34700}}},
    {"lsbattle/resources/img/Phoenix/Phoenix.mqo", 2, 892, {{3, 148}, {4, 590}}},
    {"lsbattle/resources/img/kuma/kuma.mqo", 2, 986, {{2, 24}, {3, 716}, {4, 450}}},
    {"lsbattle/resources/img/miku/miku.mqo", 17, 12810, {{3, 22961}}},
    {"lsbattle/resources/img/wyvern/wyvern.mqo", 5, 1477, {{2, 33}, {3, 2520}}},
    {"mqo-jsmacro-plugin/scripts/autocsg_sample.mqo", 12, 608,
     {{3, 192}, {4, 221}, {5, 40}, {6, 10}, {7, 8}, {8, 8}, {9, 4}, {11, 2}, {16, 2}, {20, 2}, {32, 2}, {42, 1}, {52, 1}, {66, 1}}},
    {"mqoparser/sample/error/trialnoise.mqo", 1, 8, {{4, 6}}},
    {"mqoparser/sample/hachune/miku01.mqo", 3, 1364, {{3, 2367}, {4, 2}}},
    {"mqoparser/sample/test/includexml.mqo", 1, 8, {{4, 6}}},
    {"webgl-metasequoia/models/isu.mqo", 3, 174, {{3, 48}, {4, 94}}},
    {"webgl-metasequoia/models/soldier/heisi.mqo", 7, 464, {{2, 6}, {3, 236}, {4, 228}}},
};

// the file, not the bytes of the row, in the test's description
void PrintTo(const CorpusFile& file, std::ostream* os) { *os << file.path; }

// Each kCorpus row is one parameter and becomes a separate test.
class Corpus : public ::testing::TestWithParam<CorpusFile> {};

TEST_P(Corpus, ReadsTheObjectsVerticesAndFacesOfTheTable) {
  const std::filesystem::path path = std::filesystem::path(VANTREL_CORPUS_DIR) / "mqo" / GetParam().path;
  // A checkout without the corpus skips the row rather than failing it.
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus file " << path;
  auto doc = std::make_unique<MqoDocument>();
  doc->path = s3d::String::FromUTF8(path.string());
  // ASSERT ends the test on a failed read, so the counts below are never compared against a
  // half-read document.
  ASSERT_TRUE(readMqoDocument(*doc, s3d::TextReader(doc->path)));
  size_t vertices = 0;
  std::map<size_t, size_t> corners;
  for (const MqoObject& obj : doc->objects) {
    vertices += obj.vertices.size();
    for (const MqoFace& face : obj.faces) {
      // The histogram is keyed by each face's index count, so a quad adds one to corners[4] and a
      // two-index edge adds one to corners[2].
      ++corners[face.vertexIndices.size()];
      // UVs are either absent or exactly one pair per corner.
      EXPECT_TRUE(face.uvs.empty() || face.uvs.size() == face.vertexIndices.size());
      // A negative index cast to size_t wraps to a huge value, so it fails this bound just as an
      // index past the end does.
      for (int32 v : face.vertexIndices) ASSERT_LT(static_cast<size_t>(v), obj.vertices.size()) << obj.name.toUTF8();
    }
  }
  EXPECT_EQ(doc->objects.size(), GetParam().objects);
  EXPECT_EQ(vertices, GetParam().vertices);
  // Map equality needs the same keys and counts, so a corner count the row does not list fails the
  // row; single_object_with_edge must give exactly {2: 2, 4: 6}.
  EXPECT_EQ(corners, GetParam().corners);
}

// Parameterised test names may hold only letters, digits and underscores and must be unique; two
// rows share the stem "miku", and the index suffix turns them into miku_0 and miku_16.
std::string testName(const ::testing::TestParamInfo<CorpusFile>& param) {
  std::string name = std::filesystem::path(param.param.path).stem().string();
  for (char& c : name) {
    // The cast keeps std::isalnum defined for bytes above 0x7F.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name + "_" + std::to_string(param.index);
}

// testName supplies the readable suffix for each instantiated row.
INSTANTIATE_TEST_SUITE_P(Files, Corpus, ::testing::ValuesIn(kCorpus), testName);

}  // namespace
}  // namespace vantrel
