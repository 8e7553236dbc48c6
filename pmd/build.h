// Helpers of the builder: tip bones and the generated names.
#pragma once

#include "pmd/pmd_data.h"

namespace vantrel {

// A bone named exactly like its parent followed by "先" becomes a tip bone (type 7).
void markTipBones(PmdData& pmd);

// The makers take the number already as text (callers pad it with s3d::Pad).
String makeToonFileName(const String& number);     // "toon" + number + ".bmp"
String makeBoneEnglishName(const String& number);  // "bone" + number
String makeFrameName(const String& number);        // "bones" + number

}  // namespace vantrel
