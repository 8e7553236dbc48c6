/*
 * Copies a converted model's root and parts into preview nodes and poses them. Each frame, a
 * node's world transform comes from its local, pose and parent transforms. nodeMatrix turns a
 * node's bind and world transforms into the matrix used to draw its mesh.
 */
#include "app/preview_model.h"

namespace vantrel {

PreviewModel buildPreview(const ConvertedModel& model) {
  PreviewModel preview;
  preview.root = static_cast<const ModelNode&>(model.root);
  preview.nodes.reserve(model.parts.size());
  for (const ModelPart& part : model.parts) preview.nodes.push_back(static_cast<const ModelNode&>(part));
  return preview;
}

void PreviewModel::updatePreviewTransforms() {
  const size_t n = nodes.size();
  // This is a single pass in node order, so a parent stored later in the array still holds last
  // frame's world transform when its child reads it.
  for (size_t i = 0; i < n; ++i) {
    ModelNode& node = nodes[i];
    // A parent index that is negative or past the end falls back to the root.
    const bool hasParent = node.parent >= 0 && static_cast<size_t>(node.parent) < n;
    // copies: a node may name itself as its parent
    const Vec3 parentPosition = hasParent ? nodes[static_cast<size_t>(node.parent)].worldPosition : root.worldPosition;
    const Quaternion parentRotation =
        hasParent ? nodes[static_cast<size_t>(node.parent)].worldRotation : root.worldRotation;
    const s3d::Float3 offset = parentRotation.rotate(s3d::ToFloat3(node.position + node.posePosition));
    node.worldPosition = parentPosition + s3d::ToVec3(offset);
    node.worldRotation = node.poseRotation * (node.rotation * parentRotation);
  }
}

s3d::Mat4x4 nodeMatrix(const ModelNode& node) {
  const s3d::Float3 bind = s3d::ToFloat3(node.bindPosition);
  return s3d::Mat4x4::Translation({-bind.x, -bind.y, -bind.z}) * node.bindRotation.conjugate().toMatrix() *
         node.worldRotation.toMatrix() * s3d::Mat4x4::Translation(s3d::ToFloat3(node.worldPosition));
}

}  // namespace vantrel
