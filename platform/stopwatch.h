// s3d::Stopwatch: milliseconds from the platform's clock (see clock.h).
#pragma once

#include "platform/types.h"

namespace s3d {

class Stopwatch {
 public:
  void reset() { running_ = false; startMs_ = 0; }
  void start();
  void restart() { reset(); start(); }
  bool isRunning() const { return running_; }
  // Milliseconds since the last start; 0 when reset.
  int32 ms() const;

 private:
  bool running_ = false;
  uint32 startMs_ = 0;
};

}  // namespace s3d
