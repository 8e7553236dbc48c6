#include "platform/stopwatch.h"

#include "platform/clock.h"

namespace s3d {

void Stopwatch::start() {
  if (running_) return;
  running_ = true;
  startMs_ = Time::GetMillisec();
}

int32 Stopwatch::ms() const {
  if (!running_) return 0;
  // Unsigned difference stays right when the timer wraps.
  return static_cast<int32>(Time::GetMillisec() - startMs_);
}

}  // namespace s3d
