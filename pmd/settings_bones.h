// The bones a settings file names, found through one table of the model's bone names made
// before its first reader runs (a name scanned against every bone would make a large file
// against a large model take minutes), and the names that found no bone, counted per kind of
// entry for the export's warnings.
#pragma once

#include <unordered_map>

#include "convert/notice.h"
#include "pmd/pmd_data.h"

namespace vantrel {

// Names that found no bone: how many, and the first of them.
struct UnknownBoneNames {
  size_t count = 0;
  String first;
};

class SettingsBones {
 public:
  // The readers change no bone name, so the table stays right while they run.
  explicit SettingsBones(const PmdData& pmd);
  // What PmdData::findBone gives: the first bone of that name, or -1; a name that finds none
  // is counted in unknown.
  int32 find(const String& name, UnknownBoneNames& unknown);

  // per kind of entry: "bone" elements, "ik" elements, the "in" elements of display frames
  UnknownBoneNames unknownInBones, unknownInIks, unknownInFrames;

 private:
  std::unordered_map<String, int32> index_;
};

// One warning per kind of entry that named bones the model has not:
// "settings name bones the model has not: 3 (first: "左足")".
Array<Notice> unknownBoneWarnings(const SettingsBones& bones);

}  // namespace vantrel
