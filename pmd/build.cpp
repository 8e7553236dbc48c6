// Building PmdData from a converted model.
#include "pmd/build.h"

#include <algorithm>
#include <limits>
#include <span>

#include "convert/converted_model.h"
#include "platform/file_system.h"
#include "platform/parse.h"
#include "pmd/pmd_data.h"

namespace vantrel {

namespace {

void appendPartVertices(PmdData& pmd, const ModelPart& part, int32 bone) {
  for (const s3d::MeshVertex& v : part.meshData.vertices) {
    PmdVertex out;
    out.position = v.position;
    out.normal = v.normal;
    out.uv = v.texcoord;
    out.bone0 = bone;
    out.bone1 = bone;
    out.weight = 100;
    out.edge = 0;
    pmd.vertices.push_back(out);
  }
}

// Bone 0 is in no frame; up to 1200 other bones go five to a frame, more go 254 to a frame.
void appendDefaultFrames(PmdData& pmd) {
  const size_t boneCount = pmd.bones.size();
  const size_t shown = boneCount == 0 ? 0 : boneCount - 1;
  const size_t per = shown <= 1200 ? 5 : 254;
  const size_t frameCount = std::min<size_t>((shown + per - 1) / per, 255);
  size_t next = 1;
  for (size_t k = 1; k <= frameCount; ++k) {
    PmdDisplayFrame frame;
    frame.name = makeFrameName(s3d::Pad(static_cast<s3d::int64>(k), 3, u'0'));
    frame.englishName = frame.name;
    for (size_t n = 0; n < per && next < boneCount; ++n, ++next)
      frame.bones.push_back(static_cast<int32>(next));
    pmd.frames.push_back(std::move(frame));
  }
}

}  // namespace

bool ConvertedModel::buildPmdData(PmdData& pmd) const {
  pmd.clear();

  size_t vertexCount = 0;
  size_t indexCount = 0;
  for (const ModelPart& part : parts) {
    vertexCount += part.meshData.vertices.size();
    for (const IndexGroup& group : part.indexGroups) indexCount += group.count();
  }
  pmd.vertices.reserve(pmd.vertices.size() + vertexCount);
  pmd.indices.reserve(pmd.indices.size() + indexCount);

  Array<s3d::int64> vertexOffsets;
  vertexOffsets.reserve(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    const ModelPart& part = parts[i];
    vertexOffsets.push_back(static_cast<s3d::int64>(pmd.vertices.size()));
    appendPartVertices(pmd, part, static_cast<int32>(i));

    PmdBone bone;
    bone.name = part.name;
    bone.englishName = makeBoneEnglishName(s3d::Pad(static_cast<s3d::int64>(pmd.bones.size()), 5, u'0'));
    bone.parent = part.parent;
    bone.tail = part.tail;
    bone.type = 1;
    bone.ikParent = 0;
    bone.head = part.bindPosition;
    pmd.bones.push_back(std::move(bone));
  }

  // faces grouped by material first, by part second
  for (size_t m = 0; m < materials.size(); ++m) {
    const ModelMaterial& source = materials[m];
    s3d::int64 faceVertexCount = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (m >= parts[i].indexGroups.size()) continue;
      const IndexGroup& group = parts[i].indexGroups[m];
      const uint32* first = parts[i].meshData.indices.data() + group.base;
      // an index that overflows int32 stays out of range; the limits check refuses it
      for (const uint32 index : std::span(first, group.count()))
        pmd.indices.push_back(static_cast<int32>(
            std::min<s3d::int64>(vertexOffsets[i] + index, std::numeric_limits<int32>::max())));
      faceVertexCount += static_cast<s3d::int64>(group.count());
    }

    PmdMaterial material;
    material.diffuse = source.diffuse;
    material.power = static_cast<double>(source.shininess);
    material.specular = source.specular;
    material.ambient = source.ambient;
    material.toon = source.toon < 1 ? 255 : source.toon - 1;
    material.edge = source.edge;
    material.faceVertexCount =
        static_cast<int32>(std::min<s3d::int64>(faceVertexCount, std::numeric_limits<int32>::max()));
    material.texture = source.texture;
    pmd.materials.push_back(std::move(material));
  }

  // a name that is not UTF-8 came from Windows: its bytes are code page 932 text
  pmd.name = s3d::FileSystem::BaseName(path).nativeAsText();
  pmd.englishName = u"Model name";
  pmd.comment = s3d::FileSystem::FileName(path).nativeAsText() + u" から変換";
  pmd.englishComment = u"Comment.";

  appendDefaultFrames(pmd);
  return true;
}

void markTipBones(PmdData& pmd) {
  const size_t count = pmd.bones.size();
  for (PmdBone& bone : pmd.bones) {
    if (bone.parent < 0 || static_cast<size_t>(bone.parent) >= count) continue;
    const String& parentName = pmd.bones[static_cast<size_t>(bone.parent)].name;
    if (bone.name.size() == parentName.size() + 1 && bone.name.startsWith(parentName) &&
        bone.name.back() == u'先')
      bone.type = 7;
  }
}

String makeToonFileName(const String& number) { return u"toon" + number + u".bmp"; }

String makeBoneEnglishName(const String& number) { return u"bone" + number; }

String makeFrameName(const String& number) { return u"bones" + number; }

}  // namespace vantrel
