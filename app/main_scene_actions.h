// The main scene's load, clear and export steps that stand apart from the scene: the options
// read from the panels and the light a document gives.
#pragma once

#include "convert/load_model.h"
#include "platform/kit/graphics3d.h"
#include "platform/kit/gui.h"

namespace vantrel {

// The conversion's options as the panels show them now.
LoadOptions readLoadOptions(Array<s3d::GUI>& guis);
// True in the frame in which the scale, the cutting or the double-sided option changed.
bool loadOptionsChanged(Array<s3d::GUI>& guis);
// The light 0 a document's directional light gives.
s3d::Light lightFromMqo(const MqoLight& light);

}  // namespace vantrel
