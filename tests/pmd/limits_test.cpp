// Data the PMD file cannot hold is refused, naming the limit; the boundaries still pass.
#include "pmd/limits.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "tests/pmd/model_builders.h"

namespace vantrel {
namespace {

// Three bones, a face, a material, an IK, a frame and a rigid body, all within the limits.
PmdData smallModel() {
  // Bones root 0, arm 1, hand 2 form one chain. There is one face over three vertices, one
  // material covering those 3 face vertices, and an IK with hand as IK bone, arm as target and arm
  // as link. The frame holds arm and hand, and the rigid body has an empty name.
  PmdData pmd = test::makeBones({u"root", u"arm", u"hand"});
  pmd.bones[1].parent = 0;
  pmd.bones[2].parent = 1;
  pmd.vertices.resize(3);
  pmd.indices = {0, 1, 2};
  pmd.materials.resize(1);
  pmd.materials[0].faceVertexCount = 3;
  pmd.iks.push_back({2, 1, 10, 0.5f, {1}});
  pmd.frames.push_back({u"f", u"f", {1, 2}});
  pmd.rigidBodies.resize(1);
  return pmd;
}

struct LimitCase {
  const char* what;
  // Applied to a fresh smallModel().
  std::function<void(PmdData&)> change;
  const char* reason;  // empty: still fits
};

// Each case's change to smallModel() gives a reason holding the case's text, or none.
template <size_t N>
void expectEnglishReasons(const LimitCase (&cases)[N]) {
  // Each case starts from a fresh smallModel(), so only its own change can produce a reason.
  for (const LimitCase& c : cases) {
    PmdData pmd = smallModel();
    c.change(pmd);
    const Optional<Notice> reason = checkPmdLimits(pmd);
    if (*c.reason == '\0') {
      // gtest evaluates the streamed message only when the expectation fails, and then reason has
      // a value to dereference.
      EXPECT_FALSE(reason.has_value()) << c.what << ": " << reason->english.toUTF8();
    } else {
      ASSERT_TRUE(reason.has_value()) << c.what;
      // find matches anywhere in the reason, so a case may give only the part that names the bad
      // value.
      EXPECT_NE(reason->english.toUTF8().find(c.reason), std::string::npos) << c.what << ": " << reason->english.toUTF8();
      EXPECT_FALSE(reason->japanese.empty()) << c.what;
    }
  }
}

// Boundaries come in pairs: 65536 vertices pass, 65537 do not; 65535 bones pass, 65536 do not. A
// face entry must be below the vertex count, so entry 65535 fails with only 3 vertices. A parent
// only needs to be -1 or fit 16 bits: 65535 passes with 3 bones, while -2 fails. Rigid bodies here
// have an empty name, hence "()".
TEST(CheckPmdLimits, RefusesWhatTheFileCannotHold) {
  const LimitCase cases[] = {
      {"unchanged", [](PmdData&) {}, ""},
      {"65536 vertices", [](PmdData& p) { p.vertices.resize(65536); }, ""},
      {"65537 vertices", [](PmdData& p) { p.vertices.resize(65537); }, "more than 65536 vertices (65537)"},
      {"face entry beyond the vertices", [](PmdData& p) { p.indices[2] = 3; }, "face entry 2 names vertex 3"},
      {"face entry 65535", [](PmdData& p) { p.indices[0] = 65535; }, "face entry 0 names vertex 65535"},
      {"vertex bone 65536", [](PmdData& p) { p.vertices[1].bone1 = 65536; },
       "vertex 1 bone1 65536 does not fit in 16 bits"},
      {"weight 256", [](PmdData& p) { p.vertices[0].weight = 256; },
       "vertex 0 weight 256 does not fit in 8 bits"},
      {"vertex edge -1", [](PmdData& p) { p.vertices[0].edge = -1; }, "edge -1"},
      {"toon 256", [](PmdData& p) { p.materials[0].toon = 256; }, "material 0 toon 256"},
      {"65535 bones", [](PmdData& p) { p.bones.resize(65535); }, ""},
      {"65536 bones", [](PmdData& p) { p.bones.resize(65536); }, "more than 65535 bones (65536)"},
      {"parent -1 and 65535",
       [](PmdData& p) {
         p.bones[0].parent = -1;
         p.bones[1].parent = 65535;
       },
       ""},
      {"parent -2", [](PmdData& p) { p.bones[1].parent = -2; }, "bone 1 (arm) parent -2"},
      {"type 0", [](PmdData& p) { p.bones[2].type = 0; }, ""},
      {"type 9", [](PmdData& p) { p.bones[2].type = 9; }, ""},
      {"type 10", [](PmdData& p) { p.bones[2].type = 10; },
       "bone 2 (hand) type 10 is none of the PMD's bone types 0 to 9"},
      {"type 256", [](PmdData& p) { p.bones[2].type = 256; }, "bone 2 (hand) type 256 is none of"},
      {"type -1", [](PmdData& p) { p.bones[2].type = -1; }, "bone 2 (hand) type -1 is none of"},
      {"tail -1", [](PmdData& p) { p.bones[2].tail = -1; }, "tail -1"},
      {"percentage 70000", [](PmdData& p) { p.bones[2].ikParent = 70000; }, "70000 does not fit in 16 bits"},
      {"65536 IK chains", [](PmdData& p) { p.iks.resize(65536); }, "more than 65535 IK chains"},
      {"chain of 255", [](PmdData& p) { p.iks[0].children.assign(255, 1); }, ""},
      {"chain of 256", [](PmdData& p) { p.iks[0].children.assign(256, 1); },
       "IK chain 0 has more than 255 bones (256)"},
      {"iterations -1", [](PmdData& p) { p.iks[0].iterations = -1; }, "IK chain 0 iterations -1"},
      {"255 frames", [](PmdData& p) { p.frames.resize(255); }, ""},
      {"256 frames", [](PmdData& p) { p.frames.resize(256); }, "more than 255 display frames (256)"},
      {"frame bone 65536", [](PmdData& p) { p.frames[0].bones.push_back(65536); },
       "display frame 0 (f) bone 65536"},
      {"256 morphs", [](PmdData& p) { p.morphs.resize(256); }, "more than 255 morphs"},
      {"rigid group 0 and 15",
       [](PmdData& p) {
         p.rigidBodies.resize(2);
         p.rigidBodies[1].group = 15;
         p.rigidBodies[0].group = 0;
       },
       ""},
      {"rigid group 16", [](PmdData& p) { p.rigidBodies[0].group = 16; },
       "rigid body 0 () group 16 is none of the collision groups 0 to 15"},
      {"rigid group 256", [](PmdData& p) { p.rigidBodies[0].group = 256; }, "rigid body 0 () group 256"},
      {"rigid group -1", [](PmdData& p) { p.rigidBodies[0].group = -1; }, "rigid body 0 () group -1"},
      {"mask 0xFFFF", [](PmdData& p) { p.rigidBodies[0].mask = 0xFFFF; }, ""},
      {"mask 0x10000", [](PmdData& p) { p.rigidBodies[0].mask = 0x10000; }, "mask 65536"},
      {"shape 2, calc 2",
       [](PmdData& p) {
         p.rigidBodies[0].shape = 2;
         p.rigidBodies[0].mode = 2;
       },
       ""},
      {"shape 3", [](PmdData& p) { p.rigidBodies[0].shape = 3; },
       "rigid body 0 () shape 3 is none of 0 (sphere), 1 (box), 2 (capsule)"},
      {"shape -1", [](PmdData& p) { p.rigidBodies[0].shape = -1; }, "shape -1"},
      {"calc 3", [](PmdData& p) { p.rigidBodies[0].mode = 3; },
       "rigid body 0 () calc 3 is none of 0 (static), 1 (dynamic), 2 (dynamic aligned to its bone)"},
      {"calc -1", [](PmdData& p) { p.rigidBodies[0].mode = -1; }, "calc -1"},
      {"calc 300", [](PmdData& p) { p.rigidBodies[0].mode = 300; }, "calc 300"},
  };
  expectEnglishReasons(cases);
}

// Infinity or NaN in a float field makes viewers draw nothing; a double beyond the float range
// would be written as infinity as well.
TEST(CheckPmdLimits, RefusesFloatFieldsThatAreNotFinite) {
  // Material and bone fields are doubles, checked for being finite as they are.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // the vertices hold floats already
  const float infF = std::numeric_limits<float>::infinity();
  const float nanF = std::numeric_limits<float>::quiet_NaN();
  // [=] copies the local infinities and NaNs into the lambdas. -1e39 is past the largest float
  // (about 3.4e38), so the check must treat it as not finite although the double is finite. The
  // largest float itself passes.
  const LimitCase cases[] = {
      {"largest float", [](PmdData& p) { p.vertices[2].position.x = std::numeric_limits<float>::max(); }, ""},
      {"infinite position", [=](PmdData& p) { p.vertices[2].position.y = infF; }, "vertex 2: position is not finite"},
      {"beyond the float range", [](PmdData& p) { p.bones[2].head.z = -1e39; }, "bone 2 (hand): head is not finite"},
      {"NaN normal", [=](PmdData& p) { p.vertices[1].normal.x = nanF; }, "vertex 1: normal is not finite"},
      {"NaN uv", [=](PmdData& p) { p.vertices[0].uv.y = nanF; }, "vertex 0: uv is not finite"},
      {"diffuse alpha", [=](PmdData& p) { p.materials[0].diffuse.a = nan; }, "material 0: diffuse is not finite"},
      {"power", [=](PmdData& p) { p.materials[0].power = inf; }, "material 0: power is not finite"},
      {"bone head", [=](PmdData& p) { p.bones[1].head.x = -inf; }, "bone 1 (arm): head is not finite"},
      {"IK control", [](PmdData& p) { p.iks[0].control = std::numeric_limits<float>::infinity(); },
       "IK chain 0: control is not finite"},
      {"morph offset", [=](PmdData& p) { p.morphs.push_back({u"m", u"m", 0, {0}, {{0, nan, 0}}}); },
       "morph 0 (m): offset is not finite"},
      {"rigid body weight", [=](PmdData& p) { p.rigidBodies[0].mass = nan; }, "rigid body 0 (): weight is not finite"},
      {"joint spring",
       [=](PmdData& p) {
         p.joints.resize(1);
         p.joints[0].name = u"j";
         p.joints[0].springRotation.z = inf;
       },
       "joint 0 (j): springRotation is not finite"},
  };
  expectEnglishReasons(cases);
}

// The application shows the reason in Japanese under "失敗しました".
TEST(CheckPmdLimits, SaysTheReasonInJapaneseToo) {
  // The full Japanese text is compared, not a substring.
  const LimitCase cases[] = {
      {"104100 vertices", [](PmdData& p) { p.vertices.resize(104100); }, "頂点数がPMDの上限65536を超えています (104100)"},
      {"65536 bones", [](PmdData& p) { p.bones.resize(65536); }, "ボーン数がPMDの上限65535を超えています (65536)"},
      {"type 10", [](PmdData& p) { p.bones[2].type = 10; }, "ボーン 2 (hand) の type 10 はPMDで使えない値です (0〜9)"},
      {"rigid shape 3", [](PmdData& p) { p.rigidBodies[0].shape = 3; },
       "剛体 0 () の shape 3 はPMDで使えない値です (0〜2)"},
      {"face entry beyond the vertices", [](PmdData& p) { p.indices[2] = 3; },
       "面の 2 番目の頂点番号 3 が頂点数 3 の範囲外です"},
      {"chain of 256", [](PmdData& p) { p.iks[0].children.assign(256, 1); },
       "IK 0 のボーン数がPMDの上限255を超えています (256)"},
      {"rigid group 16", [](PmdData& p) { p.rigidBodies[0].group = 16; },
       "剛体 0 () の group 16 はPMDで使えない値です (0〜15)"},
      {"mask 0x10000", [](PmdData& p) { p.rigidBodies[0].mask = 0x10000; },
       "剛体 0 () の mask 65536 がPMDの範囲 0〜65535 を超えています"},
  };
  // Each case must be refused; its Japanese text is compared whole.
  for (const LimitCase& c : cases) {
    PmdData pmd = smallModel();
    c.change(pmd);
    const Optional<Notice> reason = checkPmdLimits(pmd);
    ASSERT_TRUE(reason.has_value()) << c.what;
    EXPECT_EQ(reason->japanese.toUTF8(), c.reason) << c.what;
  }
}

}  // namespace
}  // namespace vantrel
