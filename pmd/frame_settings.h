// The "frames" section of the model settings file (base path + ".xml").
#pragma once

#include "platform/xml.h"
#include "pmd/pmd_data.h"
#include "pmd/settings_bones.h"

namespace vantrel {

// Replaces the display frames (also when the file has no "frames" element); the bones are
// looked up in bones, as by the bone settings' readers.
void readFrameSettings(PmdData& pmd, const s3d::XMLElement& root, SettingsBones& bones);

}  // namespace vantrel
