// Opening a file with its associated program: xdg-open, by argument vector.
//
// Supported:
//  [x] the verb "open" (and an empty verb); parameters are not passed on (xdg-open takes none)
//  [x] a missing xdg-open, one that cannot start and one that ends with a failure are failures
//      with their reason (a missing one says how to install it)
//  [x] finished launchers are reaped each frame
#pragma once

#include <sys/types.h>

#include "platform/kit/backend.h"

namespace s3d::desktop {

class Launcher {
 public:
  bool launchFile(const String& path, const String& verb);
  // Reaps launchers that have ended; those that failed become failures.
  void reap();
  Array<LaunchFailure> takeFailures();

 private:
  struct Child {
    pid_t pid;
    String path;
  };
  Array<Child> children_;
  Array<LaunchFailure> failures_;
};

}  // namespace s3d::desktop
