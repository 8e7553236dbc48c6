// The preview's own copy of a converted model's node tree, posed every frame.
#pragma once

#include "convert/converted_model.h"

namespace vantrel {

struct alignas(16) PreviewModel {
  ModelNode root;             // identity, never updated: the parent of nodes without one
  Array<ModelNode> nodes;     // one per part, in part order
  Optional<uint32> modelIndex;  // index of the model in Data::models; unset: neither posed nor drawn

  // Recomputes worldPosition and worldRotation of every node from its local and pose
  // transforms and its parent's world transform, in node order.
  void updatePreviewTransforms();
};

// The preview's copy of the model's root and parts.
PreviewModel buildPreview(const ConvertedModel& model);

// T(-bindPosition) * R(conj(bindRotation)) * R(worldRotation) * T(worldPosition), in floats.
s3d::Mat4x4 nodeMatrix(const ModelNode& node);

}  // namespace vantrel
