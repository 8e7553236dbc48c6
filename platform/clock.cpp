/*
 * Gives milliseconds from the installed source when one is set, otherwise from the steady clock.
 */
#include "platform/clock.h"

#include <chrono>

namespace s3d::Time {
namespace {
std::function<uint32()>& source() {
  static std::function<uint32()> s;
  return s;
}
}  // namespace

uint32 GetMillisec() {
  if (source()) return source()();
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  // The cast keeps only the low 32 bits, so the count wraps every 2^32 ms.
  return static_cast<uint32>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SetMillisecSource(std::function<uint32()> s) { source() = std::move(s); }

}  // namespace s3d::Time
