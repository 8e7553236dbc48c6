// IK chain links that are not on their target's way to the root are warned about, once per export.
#include "pmd/ik_chains.h"

#include <gtest/gtest.h>

#include "tests/pmd/model_builders.h"

namespace vantrel {
namespace {

// root ← thigh ← knee ← ankle, and ik and toe under root.
PmdData leg() {
  // Bone indices: root 0, thigh 1, knee 2, ankle 3, ik 4, toe 5.
  PmdData pmd = test::makeBones({u"root", u"thigh", u"knee", u"ankle", u"ik", u"toe"});
  const int32 parents[] = {-1, 0, 1, 2, 0, 0};
  for (size_t i = 0; i < pmd.bones.size(); ++i) pmd.bones[i].parent = parents[i];
  return pmd;
}

// A PmdIk is {IK bone, target, iterations, control, links}. Every case uses ik (4) as the IK bone.
// The counts show that the target itself and a bone off the target's path are both counted, while
// the root and empty link lists pass. Indices outside the bone list are not counted at all;
// checkPmdLimits deals with them.
TEST(IkChainWarnings, CountsLinksOffTheTargetsWayToTheRoot) {
  const struct {
    const char* what;
    Array<PmdIk> iks;
    void (*change)(PmdData&);
    const char* line;  // "" when nothing is said
  } cases[] = {
      {"the knee and the thigh", {{4, 3, 10, 0.5f, {2, 1}}}, nullptr, ""},
      {"the root itself", {{4, 3, 10, 0.5f, {0}}}, nullptr, ""},
      {"no links", {{4, 3, 10, 0.5f, {}}}, nullptr, ""},
      {"a sibling and the target itself", {{4, 3, 10, 0.5f, {2, 5, 3}}}, nullptr,
       "IK chain links that are not ancestors of their target bone, so that a solver moves nothing through them: 2 "
       "(first: chain \"ik\", link \"toe\", not on the way from \"ankle\" to the root)"},
      {"over two chains", {{4, 3, 10, 0.5f, {2}}, {4, 2, 10, 0.5f, {3}}}, nullptr,
       "IK chain links that are not ancestors of their target bone, so that a solver moves nothing through them: 1 "
       "(first: chain \"ik\", link \"ankle\", not on the way from \"knee\" to the root)"},
      {"a parent loop ends the way", {{4, 3, 10, 0.5f, {5}}}, [](PmdData& p) { p.bones[0].parent = 3; },
       "IK chain links that are not ancestors of their target bone, so that a solver moves nothing through them: 1"},
      {"bones beyond the list are left to the limits", {{4, 30, 10, 0.5f, {1}}, {4, 3, 10, 0.5f, {-1, 70}}}, nullptr,
       ""},
  };
  // Each case starts from a fresh leg, so one case's change to a parent does not reach the next.
  for (const auto& c : cases) {
    PmdData pmd = leg();
    pmd.iks = c.iks;
    if (c.change) c.change(pmd);
    const Array<Notice> warnings = ikChainWarnings(pmd);
    // An empty line means no warning is expected. Otherwise all off-path links across all chains
    // must come as exactly one warning.
    if (*c.line == '\0') {
      EXPECT_TRUE(warnings.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u) << c.what;
    // rfind with position 0 matches only at the start, so the expected line is a prefix. This lets
    // the loop case omit its detail in parentheses.
    EXPECT_EQ(warnings[0].english.toUTF8().rfind(c.line, 0), 0u) << c.what << ": " << warnings[0].english.toUTF8();
    EXPECT_FALSE(warnings[0].japanese.empty()) << c.what;
  }
}

}  // namespace
}  // namespace vantrel
