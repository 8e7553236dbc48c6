// Conversion figures of vantrel-bench: the conversion's time over the reading's time per cutting mode.
#pragma once

#include "platform/string.h"

namespace vantrel::bench {

// Converts the model at mqoPath in cutting modes 0, 1 and 2 and prints
// "convert.mode<k>.ratio <conversion seconds / readSeconds>" lines on stdout.
void printConvertFigures(const s3d::String& mqoPath, double readSeconds);

}  // namespace vantrel::bench
