/*
 * Looks for the first bone name, and failing that the first material texture, that contains a
 * character from U+E000 to U+E757. When one is found it returns a single notice naming where it
 * is; otherwise it returns nothing.
 */
#include "pmd/user_defined_names.h"

#include <algorithm>

namespace vantrel {
namespace {

// What code page 932's lead bytes F0 to F9 decode to.
bool holdsUserDefined(const String& name) {
  return std::any_of(name.begin(), name.end(), [](char16_t c) { return c >= 0xE000 && c <= 0xE757; });
}

}  // namespace

Array<Notice> userDefinedAreaWarnings(const PmdData& pmd) {
  String english, japanese;
  // Testing english.empty() in the loop condition stops at the first hit. Once a bone matches, the
  // materials loop does not run at all. The index is the item's position in its list, for example
  // "bone 3".
  for (size_t i = 0; i < pmd.bones.size() && english.empty(); ++i) {
    if (!holdsUserDefined(pmd.bones[i].name)) continue;
    english = u"bone " + decimal(i);
    japanese = u"ボーン " + decimal(i);
  }
  for (size_t i = 0; i < pmd.materials.size() && english.empty(); ++i) {
    if (!holdsUserDefined(pmd.materials[i].texture)) continue;
    english = u"the texture of material " + decimal(i);
    japanese = u"材質 " + decimal(i) + u" のテクスチャ";
  }
  if (english.empty()) return {};
  return {{u"names hold characters of code page 932's user-defined area (first: " + english +
               u"), which some PMD readers refuse; was the file written in another code page?",
           u"名前にコードページ932の外字 (ユーザー定義領域) があり、読めないPMDリーダーがあります\n最初: " + japanese +
               u" (別のコードページで書かれたファイルでは?)"}};
}

}  // namespace vantrel
