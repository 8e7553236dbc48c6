// Building PmdData from a converted model.
#include "pmd/build.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "convert/converted_model.h"
#include "platform/file_system.h"
#include "platform/parallel.h"
#include "platform/parse.h"
#include "pmd/pmd_data.h"

namespace vantrel {

namespace {

// The face list of a model with fewer entries is written on the calling thread: a few
// milliseconds, less than waking other threads for it costs.
constexpr size_t kParallelEntries = size_t{1} << 18;
constexpr size_t kEntriesPerRange = size_t{1} << 16;

// One part's group of a material: its entries, where they start in the PMD's face list, and the
// number of the part's first vertex there.
struct IndexRun {
  const uint32* from = nullptr;
  size_t count = 0;
  size_t at = 0;
  s3d::int64 firstVertex = 0;
};

// The runs in the order of the face list: by material first, by part second; faceVertexCounts
// gets each material's entries.
Array<IndexRun> indexRuns(const Array<ModelPart>& parts, size_t materials, const Array<s3d::int64>& firstVertices,
                          Array<s3d::int64>& faceVertexCounts) {
  Array<IndexRun> runs;
  size_t at = 0;
  faceVertexCounts.assign(materials, 0);
  for (size_t m = 0; m < materials; ++m) {
    for (size_t i = 0; i < parts.size(); ++i) {
      if (m >= parts[i].indexGroups.size()) continue;
      const IndexGroup& group = parts[i].indexGroups[m];
      if (group.count() == 0) continue;
      runs.push_back({parts[i].meshData.indices.data() + group.base, group.count(), at, firstVertices[i]});
      at += group.count();
      faceVertexCounts[m] += static_cast<s3d::int64>(group.count());
    }
  }
  return runs;
}

// Appends the runs' entries to indices, each the number of its vertex in the whole model, cut to
// the 16 bits the file stores (a model with more vertices is refused by the limits check).
void appendIndices(Array<s3d::uint16>& list, const Array<IndexRun>& runs) {
  const size_t count = runs.empty() ? 0 : runs.back().at + runs.back().count;
  const size_t old = list.size();
  list.resize(old + count);
  s3d::uint16* const indices = list.data() + old;
  const size_t minimum = count < kParallelEntries ? SIZE_MAX : kEntriesPerRange;
  s3d::RunParallelRanges(count, minimum, [&](size_t begin, size_t end) {
    // the last run that starts at or before begin
    auto run = std::upper_bound(runs.begin(), runs.end(), begin, [](size_t at, const IndexRun& r) { return at < r.at; });
    for (--run; begin < end; ++run) {
      const size_t stop = std::min(end, run->at + run->count);
      const uint32* from = run->from + (begin - run->at);
      for (size_t k = begin; k < stop; ++k) {
        // an entry that overflows int32 stays out of range, as the file has always had it
        indices[k] = static_cast<s3d::uint16>(
            std::min<s3d::int64>(run->firstVertex + *from++, std::numeric_limits<int32>::max()));
      }
      begin = stop;
    }
  });
}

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

void buildPmdData(const ConvertedModel& model, PmdData& pmd) {
  const Array<ModelPart>& parts = model.parts;
  const Array<ModelMaterial>& materials = model.materials;
  pmd.clear();

  size_t vertexCount = 0;
  for (const ModelPart& part : parts) vertexCount += part.meshData.vertices.size();
  pmd.vertices.reserve(pmd.vertices.size() + vertexCount);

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
  Array<s3d::int64> faceVertexCounts;
  const Array<IndexRun> runs = indexRuns(parts, materials.size(), vertexOffsets, faceVertexCounts);
  appendIndices(pmd.indices, runs);
  for (size_t m = 0; m < materials.size(); ++m) {
    const ModelMaterial& source = materials[m];
    const s3d::int64 faceVertexCount = faceVertexCounts[m];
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
  pmd.name = s3d::FileSystem::BaseName(model.path).nativeAsText();
  pmd.englishName = u"Model name";
  pmd.comment = s3d::FileSystem::FileName(model.path).nativeAsText() + u" から変換";
  pmd.englishComment = u"Comment.";

  appendDefaultFrames(pmd);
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
