// What a load or an export tells the user beyond success: vantrel-convert prints the English
// line on stderr ("vantrel-convert: …" for a failure, "vantrel-convert: warning: …" for something
// left out), the application shows the Japanese text in a popup.
#pragma once

#include "platform/string.h"
#include "platform/types.h"

namespace vantrel {

struct Notice {
  String english;
  String japanese;
};

}  // namespace vantrel
