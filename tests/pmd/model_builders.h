// Hand-made converted models and PMD data for the tests.
#pragma once

#include <initializer_list>

#include "convert/converted_model.h"
#include "platform/parse.h"
#include "pmd/pmd_data.h"

namespace vantrel::test {

inline ModelPart makePart(const String& name, int32 parent, int32 vertexCount,
                          std::initializer_list<std::initializer_list<uint32>> groups = {}) {
  ModelPart part;
  part.name = name;
  part.parent = parent;
  for (int32 v = 0; v < vertexCount; ++v) {
    const float f = static_cast<float>(v);
    part.meshData.vertices.push_back({{f, f + 0.5f, -f}, {0, 1, 0}, {f / 8, 1 - f / 8}});
  }
  int32 base = 0;
  for (const auto& group : groups) {
    IndexGroup g;
    g.base = base;
    g.entries = group.size();
    base += static_cast<int32>(group.size());
    part.meshData.indices.insert(part.meshData.indices.end(), group.begin(), group.end());
    part.indexGroups.push_back(std::move(g));
  }
  return part;
}

// A model whose parts are named p0, p1, ... with no vertices, each the child of the one before.
inline ConvertedModel makeChainModel(size_t partCount) {
  ConvertedModel model;
  model.path = u"/m/chain.mqo";
  for (size_t i = 0; i < partCount; ++i)
    model.parts.push_back(
        makePart(u"p" + s3d::ToString(static_cast<s3d::int64>(i)), static_cast<int32>(i) - 1, 0));
  return model;
}

// PmdData with the named bones only, parent -1.
inline PmdData makeBones(std::initializer_list<const char16_t*> names) {
  PmdData pmd;
  for (const char16_t* name : names) {
    PmdBone bone;
    bone.name = name;
    pmd.bones.push_back(std::move(bone));
  }
  return pmd;
}

}  // namespace vantrel::test
