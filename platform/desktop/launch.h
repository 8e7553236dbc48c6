// Opening a file with its associated program: xdg-open, by argument vector.
//
// Supported:
//  [x] the verb "open" (and an empty verb); parameters are not passed on (xdg-open takes none)
//  [x] a missing xdg-open gives false and says on stderr how to install it
//  [x] finished launchers are reaped each frame
#pragma once

#include <sys/types.h>

#include "platform/string.h"

namespace s3d::desktop {

class Launcher {
 public:
  bool launchFile(const String& path, const String& verb);
  // Reaps launchers that have ended.
  void reap();

 private:
  Array<pid_t> children_;
};

}  // namespace s3d::desktop
