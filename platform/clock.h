// The platform's millisecond clock. The desktop backend reads the system's monotonic
// clock; tests install their own source to run frames on a controlled time.
#pragma once

#include <functional>

#include "platform/types.h"

namespace s3d::Time {

// Milliseconds from an arbitrary origin; wraps around like a 32-bit timer.
uint32 GetMillisec();
// Replaces the clock's source (nullptr restores the system clock).
void SetMillisecSource(std::function<uint32()> source);

}  // namespace s3d::Time
