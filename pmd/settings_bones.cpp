/*
 * Builds a name-to-index table of the model's bones once, resolves the names a settings file gives
 * through it, and counts per kind of entry the names it does not hold. Those counts are then
 * turned into at most three warnings.
 */
#include "pmd/settings_bones.h"

namespace vantrel {

SettingsBones::SettingsBones(const PmdData& pmd) {
  index_.reserve(pmd.bones.size());
  // emplace keeps the first entry when two bones share a name, so find gives the lowest index,
  // just as findBone does.
  for (size_t i = 0; i < pmd.bones.size(); ++i) index_.emplace(pmd.bones[i].name, static_cast<int32>(i));
}

int32 SettingsBones::find(const String& name, UnknownBoneNames& unknown) {
  const auto found = index_.find(name);
  if (found != index_.end()) return found->second;
  // The post-increment test is true only for the first miss, so only the first unknown name is
  // stored; later misses only add to count.
  if (unknown.count++ == 0) unknown.first = name;
  return -1;
}

namespace {

// entries is placed between "settings " and "name", so the empty prefix for bones reads "settings
// name bones…" and the IK prefix reads "settings IK chains name bones…".
void warnAbout(const UnknownBoneNames& unknown, std::u16string_view entries, std::u16string_view japaneseEntries,
               Array<Notice>& warnings) {
  if (unknown.count == 0) return;
  const String count = decimal(unknown.count);
  warnings.push_back({u"settings " + String(entries) + u"name bones the model has not: " + count + u" (first: " +
                          quoted(unknown.first) + u")",
                      u"設定ファイルの" + String(japaneseEntries) + u"にモデルにないボーン名が " + count +
                          u" 個あります\n最初: " + popupQuote(unknown.first)});
}

}  // namespace

Array<Notice> unknownBoneWarnings(const SettingsBones& bones) {
  Array<Notice> warnings;
  warnAbout(bones.unknownInBones, u"", u"ボーン設定", warnings);
  warnAbout(bones.unknownInIks, u"IK chains ", u"IK設定", warnings);
  warnAbout(bones.unknownInFrames, u"display frames ", u"表示枠設定", warnings);
  return warnings;
}

}  // namespace vantrel
