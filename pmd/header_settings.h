// The "header" section of the model settings file (base path + ".xml").
#pragma once

#include "platform/xml.h"
#include "pmd/pmd_data.h"

namespace vantrel {

// The Japanese and English model names.
void readHeaderSettings(PmdData& pmd, const s3d::XMLElement& root);

}  // namespace vantrel
