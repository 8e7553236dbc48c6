// Building PmdData from a converted model: vertices, faces, materials, bones, texts, frames.
#include "pmd/build.h"

#include <gtest/gtest.h>

#include "tests/pmd/model_builders.h"

namespace vantrel {
namespace {

using test::makeChainModel;
using test::makePart;

// buildPmdData fills an output argument, and this wrapper gives each test a fresh PmdData to
// inspect.
PmdData build(const ConvertedModel& model) {
  PmdData pmd;
  buildPmdData(model, pmd);
  return pmd;
}

// Every colour channel and the shininess get a distinct value, so a swapped or dropped field shows
// up in the comparisons.
ModelMaterial makeMaterial(int32 toon) {
  ModelMaterial m;
  m.diffuse = {0.5, 0.25, 0.125, 0.75};
  m.specular = {0.1, 0.2, 0.3, 0.4};
  m.ambient = {0.6, 0.7, 0.8, 0.9};
  m.shininess = 5.5f;
  m.toon = toon;
  m.edge = 1;
  m.texture = u"tex\\skin.bmp";
  return m;
}

// With no parts there are no vertices, faces, bones or frames, yet each material is still emitted
// with a faceVertexCount of 0.
TEST(BuildPmdData, ModelWithoutPartsKeepsMaterialsAndTexts) {
  ConvertedModel model;
  model.path = u"C:/m/a.b.mqo";
  model.materials = {makeMaterial(-1), makeMaterial(3)};
  const PmdData pmd = build(model);
  EXPECT_TRUE(pmd.vertices.empty());
  EXPECT_TRUE(pmd.indices.empty());
  EXPECT_TRUE(pmd.bones.empty());
  EXPECT_TRUE(pmd.frames.empty());
  ASSERT_EQ(pmd.materials.size(), 2u);
  EXPECT_EQ(pmd.materials[0].faceVertexCount, 0);
  // The model name is the file name of the path with only its last extension removed, so "a.b.mqo"
  // gives "a.b".
  EXPECT_EQ(pmd.name, u"a.b");
  EXPECT_EQ(pmd.englishName, u"Model name");
  EXPECT_EQ(pmd.comment, u"a.b.mqo から変換");
  EXPECT_EQ(pmd.englishComment, u"Comment.");
}

// The body part has 4 vertices and the arm part has 3, so the arm's vertices follow at indices 4
// to 6 and its face entries are offset by 4.
TEST(BuildPmdData, VerticesAndFacesOfTwoPartsGroupedByMaterial) {
  ConvertedModel model;
  model.path = u"/m/two.mqo";
  model.materials = {makeMaterial(1), makeMaterial(10)};
  model.parts.push_back(makePart(u"body", -1, 4, {{0, 1, 2}, {1, 2, 3}}));
  model.parts.push_back(makePart(u"arm", 0, 3, {{0, 1, 2}, {2, 1, 0}}));
  model.parts[0].tail = 1;
  model.parts[1].bindPosition = {1, 2, 3};

  const PmdData pmd = build(model);
  ASSERT_EQ(pmd.vertices.size(), 7u);
  EXPECT_EQ(pmd.vertices[5].position, (s3d::Float3{1, 1.5f, -1}));
  EXPECT_EQ(pmd.vertices[5].uv, (s3d::Float2{0.125f, 0.875f}));
  EXPECT_EQ(pmd.vertices[5].normal, (s3d::Float3{0, 1, 0}));
  // Each vertex is bound wholly to its own part's bone: vertex 3 is the last of the body and gets
  // bone 0, and vertex 4 is the first of the arm and gets bone 1 in both slots.
  EXPECT_EQ(pmd.vertices[3].bone0, 0);
  EXPECT_EQ(pmd.vertices[4].bone0, 1);
  EXPECT_EQ(pmd.vertices[4].bone1, 1);
  EXPECT_EQ(pmd.vertices[4].weight, 100);
  EXPECT_EQ(pmd.vertices[4].edge, 0);
  // material 0 of both parts, then material 1 of both parts
  EXPECT_EQ(pmd.indices, (Array<s3d::uint16>{0, 1, 2, 4, 5, 6, 1, 2, 3, 6, 5, 4}));
  EXPECT_EQ(pmd.materials[0].faceVertexCount, 6);
  EXPECT_EQ(pmd.materials[1].faceVertexCount, 6);

  ASSERT_EQ(pmd.bones.size(), 2u);
  const PmdBone& arm = pmd.bones[1];
  EXPECT_EQ(arm.name, u"arm");
  // The English bone name is "bone" plus the bone index padded to five digits.
  EXPECT_EQ(arm.englishName, u"bone00001");
  EXPECT_EQ(arm.parent, 0);
  EXPECT_EQ(arm.tail, 0);
  EXPECT_EQ(arm.type, 1);
  EXPECT_EQ(arm.ikParent, 0);
  EXPECT_EQ(arm.head, (Vec3{1, 2, 3}));
  EXPECT_EQ(pmd.bones[0].tail, 1);
  EXPECT_EQ(pmd.bones[0].parent, -1);
}

// A model with enough face entries to fill its face list on several threads: the entries of
// material 0 of every part, then those of material 1, each offset by its part's first vertex and
// in 16 bits, as one pass in order gives them.
TEST(BuildPmdData, ABigFaceListIsTheOneOfThePlainOrder) {
  // Part i's vertices start at i * 30000, so for part 2 an offset of 60000 plus an entry of up to
  // 29999 passes 65535 and is reduced modulo 65536 by the cast to uint16.
  ConvertedModel model;
  model.materials = {makeMaterial(-1), makeMaterial(-1)};
  constexpr uint32 kVertices = 30000;
  // Each row gives one part's entry counts for material 0 and material 1. The zero count checks an
  // empty group, and 65536 is a count one past the 16-bit range.
  const size_t sizes[3][2] = {{70001, 0}, {3, 90000}, {120000, 65536}};
  for (size_t i = 0; i < 3; ++i) {
    ModelPart part = makePart(u"p", -1, static_cast<int32>(kVertices));
    size_t base = 0;
    for (size_t m = 0; m < 2; ++m) {
      IndexGroup group;
      group.base = static_cast<int32>(base);
      group.entries = sizes[i][m];
      // Entries are spread over every vertex of the part so that the expected list has no simple
      // pattern to match.
      for (size_t k = 0; k < sizes[i][m]; ++k) part.meshData.indices.push_back(static_cast<uint32>((k * 7919 + i) % kVertices));
      base += sizes[i][m];
      part.indexGroups.push_back(group);
    }
    model.parts.push_back(std::move(part));
  }
  // The expected list is built in material-major order: all of material 0 across the three parts,
  // then all of material 1, with each group read from its base.
  Array<s3d::uint16> expected;
  for (size_t m = 0; m < 2; ++m) {
    for (size_t i = 0; i < 3; ++i) {
      const IndexGroup& group = model.parts[i].indexGroups[m];
      for (size_t k = 0; k < group.entries; ++k)
        expected.push_back(static_cast<s3d::uint16>(i * kVertices + model.parts[i].meshData.indices[group.base + k]));
    }
  }
  const PmdData pmd = build(model);
  ASSERT_EQ(pmd.indices.size(), expected.size());
  EXPECT_TRUE(pmd.indices == expected);
  // Each material's count is the sum of that material's group sizes over all parts, here 70001 + 3
  // + 120000 for material 0.
  EXPECT_EQ(pmd.materials[0].faceVertexCount, 70001 + 3 + 120000);
  EXPECT_EQ(pmd.materials[1].faceVertexCount, 90000 + 65536);
}

TEST(BuildPmdData, MaterialFields) {
  ConvertedModel model;
  model.materials = {makeMaterial(-1), makeMaterial(0), makeMaterial(1), makeMaterial(10)};
  const PmdData pmd = build(model);
  // Toon n is stored as n - 1, and 0 or a negative value becomes 255, so 1 maps to 0 and 10 maps
  // to 9.
  const int32 toons[] = {255, 255, 0, 9};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(pmd.materials[i].toon, toons[i]) << i;
  const PmdMaterial& m = pmd.materials[0];
  EXPECT_EQ(m.diffuse, (ColorF{0.5, 0.25, 0.125, 0.75}));
  EXPECT_EQ(m.specular, (ColorF{0.1, 0.2, 0.3, 0.4}));
  EXPECT_EQ(m.ambient, (ColorF{0.6, 0.7, 0.8, 0.9}));
  EXPECT_EQ(m.power, 5.5);
  EXPECT_EQ(m.edge, 1);
  EXPECT_EQ(m.texture, u"tex\\skin.bmp");
}

// A part with only one index group contributes faces to material 0 alone, and material 1 keeps a
// count of 0.
TEST(BuildPmdData, PartWithFewerGroupsThanMaterialsAddsNothingForTheRest) {
  ConvertedModel model;
  model.materials = {makeMaterial(-1), makeMaterial(-1)};
  model.parts.push_back(makePart(u"a", -1, 3, {{0, 1, 2}}));
  const PmdData pmd = build(model);
  EXPECT_EQ(pmd.indices.size(), 3u);
  EXPECT_EQ(pmd.materials[1].faceVertexCount, 0);
}

// Bones, IK entries, frames and rigid bodies already in the output are discarded rather than
// appended to.
TEST(BuildPmdData, BuildStartsFromClearedBonesAndFrames) {
  PmdData pmd;
  pmd.bones.resize(3);
  pmd.iks.resize(1);
  pmd.frames.resize(2);
  pmd.rigidBodies.resize(1);
  buildPmdData(makeChainModel(1), pmd);
  EXPECT_EQ(pmd.bones.size(), 1u);
  EXPECT_TRUE(pmd.iks.empty());
  EXPECT_TRUE(pmd.frames.empty());
  EXPECT_TRUE(pmd.rigidBodies.empty());
}

struct FrameCase {
  size_t bones;
  size_t frames;
  size_t firstSize;
  size_t lastSize;
};

TEST(BuildPmdData, DefaultDisplayFrames) {
  // Bone 0 is in no frame. Frames hold 5 bones each while they fit in 240 frames, so 1201 bones
  // give 1200 / 5 = 240 frames. Past that they hold 254 bones each, so 1202 bones give 4 frames of
  // 254 and a last frame of 1201 - 1016 = 185. At most 255 frames are made, so bones beyond 255 *
  // 254 + 1 are left out of every frame.
  const FrameCase cases[] = {
      {0, 0, 0, 0},
      {1, 0, 0, 0},
      {6, 1, 5, 5},
      {7, 2, 5, 1},
      {1201, 240, 5, 5},
      {1202, 5, 254, 185},
      {255 * 254 + 1, 255, 254, 254},
      {255 * 254 + 100, 255, 254, 254},
  };
  for (const FrameCase& c : cases) {
    const PmdData pmd = build(makeChainModel(c.bones));
    ASSERT_EQ(pmd.frames.size(), c.frames) << c.bones << " bones";
    if (c.frames == 0) continue;
    EXPECT_EQ(pmd.frames.front().bones.size(), c.firstSize) << c.bones;
    EXPECT_EQ(pmd.frames.back().bones.size(), c.lastSize) << c.bones;
    EXPECT_EQ(pmd.frames.front().bones.front(), 1) << "bone 0 is in no frame";
  }
}

TEST(BuildPmdData, FrameNamesAndBonesOfSevenParts) {
  const PmdData pmd = build(makeChainModel(7));
  ASSERT_EQ(pmd.frames.size(), 2u);
  EXPECT_EQ(pmd.frames[0].name, u"bones001");
  EXPECT_EQ(pmd.frames[0].englishName, u"bones001");
  EXPECT_EQ(pmd.frames[0].bones, (Array<int32>{1, 2, 3, 4, 5}));
  EXPECT_EQ(pmd.frames[1].name, u"bones002");
  EXPECT_EQ(pmd.frames[1].bones, (Array<int32>{6}));
}

// The five-digit padding is only a minimum width: index 100000 keeps all six digits.
TEST(BuildPmdData, BoneEnglishNameIsNeverCut) {
  const PmdData pmd = build(makeChainModel(100001));
  EXPECT_EQ(pmd.bones[100000].englishName, u"bone100000");
  EXPECT_EQ(pmd.bones[99999].englishName, u"bone99999");
}

// A bone is marked type 7 only when its name is its parent's name followed by 先. Other bones keep
// type 1, including one whose parent index lies outside the list.
TEST(MarkTipBones, OnlyChildNamedParentPlusSaki) {
  PmdData pmd = test::makeBones({u"腕", u"腕先", u"肩", u"腕先", u"腕先先", u"腕先"});
  pmd.bones[1].parent = 0;   // 腕先 under 腕: tip
  pmd.bones[3].parent = 2;   // 腕先 under 肩: not
  pmd.bones[4].parent = 1;   // 腕先先 under 腕先: tip
  pmd.bones[5].parent = 42;  // parent outside the list: left alone
  markTipBones(pmd);
  const int32 types[] = {1, 7, 1, 1, 7, 1};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(pmd.bones[i].type, types[i]) << i;
}

// findBone returns the first index whose name matches exactly, with letter case and trailing
// spaces counted, and -1 when no name matches.
TEST(PmdData, FindBoneGivesFirstExactMatch) {
  const PmdData pmd = test::makeBones({u"a", u"", u"b", u"a"});
  EXPECT_EQ(pmd.findBone(u"a"), 0);
  EXPECT_EQ(pmd.findBone(u"b"), 2);
  EXPECT_EQ(pmd.findBone(u""), 1);
  EXPECT_EQ(pmd.findBone(u"A"), -1);
  EXPECT_EQ(pmd.findBone(u"a "), -1);
}

// Each maker only adds its fixed prefix and suffix around the given string, so any zero padding
// has to be done by the caller.
TEST(GeneratedNames, Makers) {
  EXPECT_EQ(makeToonFileName(u"01"), u"toon01.bmp");
  EXPECT_EQ(makeBoneEnglishName(u"00042"), u"bone00042");
  EXPECT_EQ(makeFrameName(u"007"), u"bones007");
}

}  // namespace
}  // namespace vantrel
