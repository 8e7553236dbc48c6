/*
 * Builds the export's warnings about names and comments longer than their PMD fields. Each kind
 * gets a CutNames that runs its names through fixedName at that kind's field width, counts those
 * that did not fit and keeps the first of them with its written form, and warnInto adds one notice
 * for each kind that had any. The written bone bytes are gathered in bone order, so
 * warnAboutMergedBoneNames can then find distinct bones that were written alike. The notices come
 * in a fixed order: model names, bones, display frames, rigid bodies, comments, then merged bones.
 */
#include "pmd/cut_names.h"

#include <map>
#include <string>

#include "pmd/writer.h"

namespace vantrel {
namespace {

// The names of one kind that were cut, and the first of them as it is written.
class CutNames {
 public:
  CutNames(std::u16string_view kind, std::u16string_view kindJa, int32 width)
      : kind_(kind), kindJa_(kindJa), width_(width) {}

  // The field's bytes, as the writer makes them.
  std::string add(const String& name, bool keepLastByte = true) {
    FixedName written = fixedName(name, width_, keepLastByte);
    // count_ rises only for a name that did not fit, since the increment sits behind the
    // short-circuit; the first such name is kept with its bytes turned back from CP932 into text,
    // so the notice shows what a reader of the file sees.
    if (!written.fitted && count_++ == 0) {
      first_ = name;
      firstWritten_ = String::FromCP932(written.bytes);
    }
    return std::move(written.bytes);
  }

  // Comments are too long to quote: they are named instead, with what of them is kept.
  void addComment(const String& text, std::u16string_view which, std::u16string_view whichJa) {
    const FixedName written = fixedName(text, width_, true);
    // Same rule as add: a comment that fits returns before count_ changes, and a later cut comment
    // is only counted, with no example of its own.
    if (written.fitted || count_++ > 0) return;
    // total is the byte length of the comment's narrow form and kept is the length of the bytes
    // actually written; the two differ only for a comment that was cut.
    const String total = decimal(text.narrow().size());
    const String kept = decimal(written.bytes.size());
    example_ = Notice{String(which) + u", " + kept + u" of its " + total + u" bytes kept",
                      String(whichJa) + u" (" + total + u" バイトのうち " + kept + u" バイト)"};
  }

  void warnInto(Array<Notice>& warnings) const {
    if (count_ == 0) return;
    const String count = decimal(count_);
    const String width = decimal(static_cast<s3d::int64>(width_));
    // example_ is set only through addComment, so the comments' notice names which comment was
    // cut, and every other kind quotes its first name beside what it became.
    const Notice example = example_ ? *example_
                                    : Notice{quoted(first_) + u" becomes " + quoted(firstWritten_),
                                             popupQuote(first_) + u" → " + popupQuote(firstWritten_)};
    warnings.push_back({String(kind_) + u" cut to fit the PMD's " + width + u"-byte field: " + count +
                            u" (first: " + example.english + u")",
                        String(kindJa_) + u" " + count + u" 個がPMDの" + width +
                            u"バイトに収まらず切り詰められました\n最初: " + example.japanese});
  }

 private:
  std::u16string_view kind_, kindJa_;
  int32 width_;
  size_t count_ = 0;
  String first_, firstWritten_;
  Optional<Notice> example_;
};

// Bones whose names differ but are written alike, the first pair shown.
void warnAboutMergedBoneNames(const PmdData& pmd, const Array<std::string>& written,
                              Array<Notice>& warnings) {
  // Maps each written byte string to the first bone written with it; only that first bone is
  // compared against later ones.
  std::map<std::string, size_t> firstWithName;
  size_t count = 0;
  size_t firstA = 0, firstB = 0;
  for (size_t i = 0; i < written.size(); ++i) {
    const auto [at, inserted] = firstWithName.emplace(written[i], i);
    // A bone whose name equals the first bone's was already the same before the cut, so it is not
    // counted; with bones A, B and C of different names all written alike, count ends at 2, one
    // each for B and C.
    if (inserted || pmd.bones[at->second].name == pmd.bones[i].name) continue;
    if (count++ == 0) {
      firstA = at->second;
      firstB = i;
    }
  }
  if (count == 0) return;
  const String n = decimal(count);
  const String& a = pmd.bones[firstA].name;
  const String& b = pmd.bones[firstB].name;
  // The pair is shown with the written bytes decoded once, since both bones share them.
  const String same = String::FromCP932(written[firstB]);
  warnings.push_back(
      {u"bone names that are one name after the cut, so that motions and the settings file cannot "
       u"tell the bones apart: " +
           n + u" (first: " + quoted(a) + u" and " + quoted(b) + u" both become " + quoted(same) + u")",
       u"切り詰めで別のボーンと同じ名前になったボーン " + n +
           u" 個\nモーションや設定ファイルで区別できません (最初: " + popupQuote(a) + u" と " +
           popupQuote(b) + u" → " + popupQuote(same) + u")"});
}

}  // namespace

Array<Notice> cutNameWarnings(const PmdData& pmd) {
  CutNames models(u"model names", u"モデル名", 20);
  models.add(pmd.name);
  models.add(pmd.englishName, false);  // the English model name may fill its field
  CutNames bones(u"bone names", u"ボーン名", 20);
  Array<std::string> writtenBones;
  writtenBones.reserve(pmd.bones.size());
  // writtenBones keeps the same index as pmd.bones, which warnAboutMergedBoneNames relies on.
  for (const PmdBone& bone : pmd.bones) writtenBones.push_back(bones.add(bone.name));
  CutNames frames(u"display-frame names", u"表示枠名", 50);
  for (const PmdDisplayFrame& frame : pmd.frames) {
    frames.add(frame.name);
    frames.add(frame.englishName);
  }
  CutNames rigidBodies(u"rigid-body names", u"剛体名", 20);
  for (const PmdRigidBody& body : pmd.rigidBodies) rigidBodies.add(body.name);
  CutNames comments(u"comments", u"コメント", 256);
  comments.addComment(pmd.comment, u"the comment", u"コメント");
  comments.addComment(pmd.englishComment, u"the English comment", u"英語のコメント");

  Array<Notice> warnings;
  // This list sets the order of the notices.
  for (const CutNames* kind : {&models, &bones, &frames, &rigidBodies, &comments}) kind->warnInto(warnings);
  warnAboutMergedBoneNames(pmd, writtenBones, warnings);
  return warnings;
}

}  // namespace vantrel
