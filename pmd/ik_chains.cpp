#include "pmd/ik_chains.h"

#include <algorithm>
#include <vector>

namespace vantrel {
namespace {

bool isBone(const PmdData& pmd, int32 index) {
  return index >= 0 && static_cast<size_t>(index) < pmd.bones.size();
}

// Whether a bone is an ancestor of another, from one walk over the bone tree: bone a is an
// ancestor of bone b when b's place in the walk's order lies within a's subtree. Bones on a
// parent loop are not reached from any root; for those the way up is walked, once per question.
class Ancestry {
 public:
  explicit Ancestry(const PmdData& pmd) : pmd_(pmd), enter_(pmd.bones.size(), -1), leave_(pmd.bones.size(), -1) {
    const size_t n = pmd.bones.size();
    std::vector<int32> firstChild(n, -1), nextSibling(n, -1);
    for (size_t i = n; i-- > 0;) {
      const int32 parent = pmd.bones[i].parent;
      if (!isBone(pmd, parent)) continue;
      nextSibling[i] = firstChild[static_cast<size_t>(parent)];
      firstChild[static_cast<size_t>(parent)] = static_cast<int32>(i);
    }
    int32 clock = 0;
    std::vector<int32> stack;
    for (size_t root = 0; root < n; ++root) {
      if (isBone(pmd, pmd.bones[root].parent)) continue;
      stack.push_back(static_cast<int32>(root));
      enter_[root] = clock++;
      while (!stack.empty()) {
        const size_t top = static_cast<size_t>(stack.back());
        // the next child not yet entered, kept in firstChild as the walk goes
        const int32 child = firstChild[top];
        if (child < 0) {
          leave_[top] = clock++;
          stack.pop_back();
          continue;
        }
        firstChild[top] = nextSibling[static_cast<size_t>(child)];
        enter_[static_cast<size_t>(child)] = clock++;
        stack.push_back(child);
      }
    }
  }

  bool isAncestor(int32 a, int32 b) const {
    const size_t ia = static_cast<size_t>(a), ib = static_cast<size_t>(b);
    if (enter_[ib] >= 0) return a != b && enter_[ia] >= 0 && enter_[ia] < enter_[ib] && leave_[ib] < leave_[ia];
    // b hangs on a loop: its way up, which ends where it meets itself again
    size_t steps = 0;
    for (int32 up = pmd_.bones[ib].parent; isBone(pmd_, up) && steps < pmd_.bones.size();
         up = pmd_.bones[static_cast<size_t>(up)].parent, ++steps)
      if (up == a) return true;
    return false;
  }

 private:
  const PmdData& pmd_;
  std::vector<int32> enter_, leave_;
};

}  // namespace

Array<Notice> ikChainWarnings(const PmdData& pmd) {
  size_t count = 0;
  const PmdIk* firstChain = nullptr;
  int32 firstLink = 0;
  const Ancestry ancestry(pmd);
  for (const PmdIk& ik : pmd.iks) {
    // indices beyond the bones are refused as beyond a limit
    if (!isBone(pmd, ik.target) || !isBone(pmd, ik.bone)) continue;
    for (int32 link : ik.children) {
      if (!isBone(pmd, link) || ancestry.isAncestor(link, ik.target)) continue;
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
