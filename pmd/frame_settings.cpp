// The "frames" section of the model settings file.
#include "pmd/frame_settings.h"

#include <algorithm>

#include "platform/xml.h"
#include "pmd/build.h"
#include "pmd/settings_xml.h"

namespace vantrel {

namespace {

constexpr size_t kMaxFrames = 255;

// Bones 1 .. n-1 that no "in" element has named yet. Kept as flags: the list is always that
// range in order, minus the named bones.
struct RemainingBones {
  Array<bool> taken;
  size_t left;
  explicit RemainingBones(size_t boneCount) : taken(boneCount, false), left(boneCount > 0 ? boneCount - 1 : 0) {}
  void take(int32 bone) {
    if (bone == 0 || taken[static_cast<size_t>(bone)]) return;
    taken[static_cast<size_t>(bone)] = true;
    --left;
  }
  Array<int32> list() const {
    Array<int32> bones;
    for (size_t i = 1; i < taken.size(); ++i)
      if (!taken[i]) bones.push_back(static_cast<int32>(i));
    return bones;
  }
};

String generatedFrameName(int32 number) { return makeFrameName(s3d::Pad(number, 3, u'0')); }

struct FrameReader {
  PmdData& pmd;
  SettingsBones& names;
  RemainingBones remaining;
  int32 counter = 0;

  Array<int32> collectBones(const s3d::XMLElement& element) {
    Array<int32> bones;
    forEachChildNamed(element, u"in", [&](const s3d::XMLElement& in) {
      const int32 bone = names.find(in.text(), names.unknownInFrames);
      if (bone < 0) return;
      bones.push_back(bone);
      remaining.take(bone);
    });
    return bones;
  }

  void readFramesElement(const s3d::XMLElement& frames) {
    forEachChild(frames, [&](const s3d::XMLElement& child) {
      const String name = child.name();
      if (name == u"frame") {
        Array<int32> bones = collectBones(child);
        const String generated = generatedFrameName(++counter);
        pmd.frames.push_back({attributeOr(child, u"name", generated), generated, std::move(bones)});
      } else if (name == u"hide") {
        collectBones(child);
      }
    });
    const int32 groupSize = intAttribute(frames, u"enum-number", u"0");
    if (groupSize >= 1) appendAutomaticFrames(static_cast<size_t>(groupSize));
  }

  // Each "frames" element starts again at the first remaining bone; the total stays within 255.
  void appendAutomaticFrames(size_t groupSize) {
    // before the list is made: a file of many "frames" elements must not make it each time
    if (pmd.frames.size() >= kMaxFrames || remaining.left == 0) return;
    const Array<int32> bones = remaining.list();
    const size_t frameCount =
        std::min((bones.size() + groupSize - 1) / groupSize, kMaxFrames - pmd.frames.size());
    for (size_t k = 0; k < frameCount; ++k) {
      const String generated = generatedFrameName(++counter);
      const size_t first = k * groupSize;
      const size_t last = std::min(first + groupSize, bones.size());
      pmd.frames.push_back({generated, generated,
                            Array<int32>(bones.begin() + static_cast<std::ptrdiff_t>(first),
                                         bones.begin() + static_cast<std::ptrdiff_t>(last))});
    }
  }
};

}  // namespace

void readFrameSettings(PmdData& pmd, const s3d::XMLElement& root, SettingsBones& bones) {
  // the builder's frames go as soon as the file parses, whatever it holds
  pmd.frames.clear();
  FrameReader reader{pmd, bones, RemainingBones(pmd.bones.size())};
  forEachChildNamed(root, u"frames", [&](const s3d::XMLElement& frames) { reader.readFramesElement(frames); });
}

}  // namespace vantrel
