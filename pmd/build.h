// The PMD data of a converted model, and the builder's helpers: tip bones and the generated names.
#pragma once

#include "convert/converted_model.h"
#include "pmd/pmd_data.h"

namespace vantrel {

// Fills pmd afresh: a vertex list, a bone and an index group per part, the materials, the
// display frames.
void buildPmdData(const ConvertedModel& model, PmdData& pmd);

// A bone named exactly like its parent followed by "先" becomes a tip bone (type 7).
void markTipBones(PmdData& pmd);

// The makers take the number already as text (callers pad it with s3d::Pad).
String makeToonFileName(const String& number);     // "toon" + number + ".bmp"
String makeBoneEnglishName(const String& number);  // "bone" + number
String makeFrameName(const String& number);        // "bones" + number

}  // namespace vantrel
