#include "pmd/ik_chains.h"

#include <algorithm>
#include <vector>

namespace vantrel {
namespace {

bool isBone(const PmdData& pmd, int32 index) {
  return index >= 0 && static_cast<size_t>(index) < pmd.bones.size();
}

// Marks the bones on the way from bone's parent to the root; a parent loop ends the way.
void markAncestors(const PmdData& pmd, int32 bone, std::vector<char>& marks) {
  std::fill(marks.begin(), marks.end(), 0);
  for (int32 b = pmd.bones[static_cast<size_t>(bone)].parent;
       isBone(pmd, b) && !marks[static_cast<size_t>(b)]; b = pmd.bones[static_cast<size_t>(b)].parent)
    marks[static_cast<size_t>(b)] = 1;
}

}  // namespace

Array<Notice> ikChainWarnings(const PmdData& pmd) {
  size_t count = 0;
  const PmdIk* firstChain = nullptr;
  int32 firstLink = 0;
  std::vector<char> ancestors(pmd.bones.size());
  for (const PmdIk& ik : pmd.iks) {
    // indices beyond the bones are refused as beyond a limit
    if (!isBone(pmd, ik.target) || !isBone(pmd, ik.bone)) continue;
    markAncestors(pmd, ik.target, ancestors);
    for (int32 link : ik.children) {
      if (!isBone(pmd, link) || ancestors[static_cast<size_t>(link)]) continue;
      if (count++ == 0) {
        firstChain = &ik;
        firstLink = link;
      }
    }
  }
  Array<Notice> warnings;
  if (count == 0) return warnings;
  const String n = decimal(count);
  const String& chain = pmd.bones[static_cast<size_t>(firstChain->bone)].name;
  const String& target = pmd.bones[static_cast<size_t>(firstChain->target)].name;
  const String& link = pmd.bones[static_cast<size_t>(firstLink)].name;
  warnings.push_back(
      {u"IK chain links that are not ancestors of their target bone, so that a solver moves nothing "
       u"through them: " +
           n + u" (first: chain " + quoted(chain) + u", link " + quoted(link) + u", not on the way from " +
           quoted(target) + u" to the root)",
       u"IKのリンク " + n + u" 個がターゲットの親をたどった先にありません\n最初: IK " + popupQuote(chain) +
           u" のリンク " + popupQuote(link) + u" (ターゲット " + popupQuote(target) + u")"});
  return warnings;
}

}  // namespace vantrel
