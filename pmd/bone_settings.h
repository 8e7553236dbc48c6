// The "bones" and "iks" sections of the model settings file (base path + ".xml").
#pragma once

#include "platform/xml.h"
#include "pmd/pmd_data.h"
#include "pmd/settings_bones.h"

namespace vantrel {

// Each reads the root element of a settings file already open, so that an export parses the
// file once and can say why it did not open. The bones the file names are looked up in bones,
// one table for all the readers of the file, which also counts the names that find none.

// "bones": bone types with their links, and the rigid bodies hung on them.
void readBoneSettings(PmdData& pmd, const s3d::XMLElement& root, SettingsBones& bones);
// "iks": IK chains; the bones they name get the IK types 2, 6 and 4.
void readIkSettings(PmdData& pmd, const s3d::XMLElement& root, SettingsBones& bones);

}  // namespace vantrel
