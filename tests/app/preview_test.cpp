// The preview's node transforms under the rotation pose, and the drawing matrix.
#include <gtest/gtest.h>

#include "app/preview_model.h"

namespace vantrel {
namespace {

// Checks that buildPreview copies a converted model's parts into preview nodes and that
// updatePreviewTransforms composes each node's pose rotation down its parent chain. The chain
// helper builds a model, then records each part's bind position and rotation by running one
// identity-pose preview pass. pose sets the same Y rotation on every node and recomputes, so world
// values may only be read after it. Components are compared with an absolute tolerance of 1e-5.
constexpr float kTolerance = 1e-5f;

void expectNear(const s3d::Float3& a, const s3d::Float3& b) {
  EXPECT_NEAR(a.x, b.x, kTolerance);
  EXPECT_NEAR(a.y, b.y, kTolerance);
  EXPECT_NEAR(a.z, b.z, kTolerance);
}

// a chain of parts with the given parents and local positions, bind transforms as converted
ConvertedModel chain(const Array<std::pair<s3d::int32, Vec3>>& parts) {
  ConvertedModel model;
  for (const auto& [parent, position] : parts) {
    ModelPart part;
    part.parent = parent;
    part.position = position;
    model.parts.push_back(part);
  }
  // bind = world with the identity pose
  PreviewModel bind = buildPreview(model);
  // The bind transforms come from this identity-pose pass, so with a zero pose world equals bind,
  // and nodeMatrix is the identity.
  bind.updatePreviewTransforms();
  for (size_t i = 0; i < parts.size(); ++i) {
    model.parts[i].bindPosition = bind.nodes[i].worldPosition;
    model.parts[i].bindRotation = bind.nodes[i].worldRotation;
  }
  return model;
}

void pose(PreviewModel& preview, double angle) {
  // Every node gets the same rotation, so a node at depth d gathers d + 1 copies of it from itself
  // and its ancestors.
  for (ModelNode& node : preview.nodes) node.poseRotation = Quaternion::RotateY(angle);
  preview.updatePreviewTransforms();
}

TEST(Preview, BuildCopiesRootAndNodesWithoutIndex) {
  ConvertedModel model = chain({{-1, {1, 2, 3}}, {0, {0, 1, 0}}});
  model.parts[1].name = u"arm";
  model.parts[1].indexGroups = {IndexGroup{0, 3}};
  const PreviewModel preview = buildPreview(model);
  ASSERT_EQ(preview.nodes.size(), 2u);
  EXPECT_EQ(preview.nodes[1].name, u"arm");
  EXPECT_EQ(preview.nodes[1].indexGroups.at(0), (IndexGroup{0, 3}));
  EXPECT_EQ(preview.root.parent, -1);
  // Building leaves modelIndex unset, and an empty model yields no nodes.
  EXPECT_FALSE(preview.modelIndex);
  EXPECT_TRUE(buildPreview(ConvertedModel()).nodes.empty());
}

TEST(Preview, WithoutRotationEveryPartIsDrawnWhereItWasConverted) {
  const ConvertedModel model = chain({{-1, {1, 2, 3}}, {0, {0, 4, 0}}, {1, {5, 0, 0}}});
  PreviewModel preview = buildPreview(model);
  pose(preview, 0.0);
  for (const ModelNode& node : preview.nodes) {
    const s3d::Mat4x4 m = nodeMatrix(node);
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], r == c ? 1.0f : 0.0f, kTolerance);
    }
  }
}

TEST(Preview, EachAncestorAddsTheRotationOnceMore) {
  const ConvertedModel model = chain({{-1, {0, 0, 0}}, {0, {0, 0, 0}}, {1, {0, 0, 0}}});
  PreviewModel preview = buildPreview(model);
  const double a = 0.3;
  pose(preview, a);
  for (size_t depth = 0; depth < 3; ++depth) {
    // All origins are at zero, so only rotation shows: with a = 0.3, depth 0 turns (1,0,0) by 0.3
    // and depth 2 by 0.9.
    const s3d::Float3 turned = nodeMatrix(preview.nodes[depth]).transformPoint({1, 0, 0});
    const Quaternion expected = Quaternion::RotateY(a * static_cast<double>(depth + 1));
    expectNear(turned, expected.rotate({1, 0, 0}));
  }
}

TEST(Preview, ATopLevelPartTurnsAboutItsOwnOriginAndChildrenAreCarried) {
  const ConvertedModel model = chain({{-1, {10, 0, 0}}, {0, {0, 0, 5}}});
  PreviewModel preview = buildPreview(model);
  const double a = s3d::Pi / 2;
  pose(preview, a);
  // the top part's origin stays
  expectNear(s3d::ToFloat3(preview.nodes[0].worldPosition), {10, 0, 0});
  // A point at the top part's own origin is a fixed point of its matrix, because it turns about
  // that origin.
  expectNear(nodeMatrix(preview.nodes[0]).transformPoint({10, 0, 0}), {10, 0, 0});
  // the child's origin is carried around the parent's origin by a quarter turn
  const s3d::Float3 childOffset = Quaternion::RotateY(a).rotate({0, 0, 5});
  expectNear(s3d::ToFloat3(preview.nodes[1].worldPosition), {10 + childOffset.x, childOffset.y, childOffset.z});
}

TEST(Preview, ParentsOutsideTheNodeListAreTheRoot) {
  // 2 and 7 lie past the two-node list and -5 is negative; each is treated as the root, so the
  // part keeps its local position (3,0,0) and only its own pose rotation.
  for (s3d::int32 parent : {-1, 2, 7, -5}) {
    ConvertedModel model = chain({{-1, {0, 0, 0}}, {-1, {3, 0, 0}}});
    model.parts[1].parent = parent;
    PreviewModel preview = buildPreview(model);
    pose(preview, 0.5);
    expectNear(s3d::ToFloat3(preview.nodes[1].worldPosition), {3, 0, 0});
    EXPECT_EQ(preview.nodes[1].worldRotation, Quaternion::RotateY(0.5) * (Quaternion() * Quaternion()));
  }
}

}  // namespace
}  // namespace vantrel
