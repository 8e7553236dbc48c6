// Small helpers shared by the settings readers.
#pragma once

#include <string_view>

#include "platform/parse.h"
#include "platform/xml.h"
#include "pmd/pmd_data.h"
#include "pmd/settings_bones.h"

namespace vantrel {

// Calls f on each child element of parent named name, in document order; others are passed over.
template <class F>
void forEachChildNamed(const s3d::XMLElement& parent, std::u16string_view name, F&& f) {
  for (s3d::XMLElement e = parent.firstChild(); !e.isNull(); e = e.nextSibling())
    if (e.name() == name) f(e);
}

template <class F>
void forEachChild(const s3d::XMLElement& parent, F&& f) {
  for (s3d::XMLElement e = parent.firstChild(); !e.isNull(); e = e.nextSibling()) f(e);
}

// An absent attribute counts as its default; a present one is used as written, even empty.
inline String attributeOr(const s3d::XMLElement& e, std::u16string_view name, std::u16string_view fallback) {
  Optional<String> value = e.attribute(name);
  return value ? *value : String(fallback);
}

inline int32 intAttribute(const s3d::XMLElement& e, std::u16string_view name, std::u16string_view fallback) {
  return s3d::ParseInt(attributeOr(e, name, fallback));
}

inline double realAttribute(const s3d::XMLElement& e, std::u16string_view name,
                            std::u16string_view fallback) {
  return s3d::ParseFloat(attributeOr(e, name, fallback));
}

// An absent attribute looks up the empty name.
inline int32 boneAttribute(SettingsBones& bones, UnknownBoneNames& unknown, const s3d::XMLElement& e,
                           std::u16string_view name) {
  return bones.find(attributeOr(e, name, u""), unknown);
}

}  // namespace vantrel
