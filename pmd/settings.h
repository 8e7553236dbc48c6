// Readers of the model settings file (base path + ".xml") and the comment files
// (base path + "_ja.txt" / "_en.txt"). Each opens its file by itself; false when it does not
// open, and then the PmdData is left as it was.
#pragma once

#include "pmd/pmd_data.h"

namespace vantrel {

// "bones": bone types with their links, and the rigid bodies hung on them.
bool readBoneSettings(PmdData& pmd, const String& path);
// "iks": IK chains; the bones they name get the IK types 2, 6 and 4.
bool readIkSettings(PmdData& pmd, const String& path);
// "frames": replaces the display frames (also when the file has no "frames" element).
bool readFrameSettings(PmdData& pmd, const String& path);
// "header": the Japanese and English model names.
bool readHeaderSettings(PmdData& pmd, const String& path);

// The whole text file, its encoding detected, into comment / englishComment.
bool readComment(PmdData& pmd, const String& path);
bool readEnglishComment(PmdData& pmd, const String& path);

}  // namespace vantrel
