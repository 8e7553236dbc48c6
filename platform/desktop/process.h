// Child processes of the desktop backend (vantrel-dialog, xdg-open), always started with posix_spawnp
// and an argument vector: no shell ever sees a path or a title.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "platform/types.h"

namespace s3d::desktop {

struct ProcessResult {
  int spawnError = 0;   // errno of posix_spawnp (ENOENT: the program is not installed)
  int exitCode = -1;    // -1 when it did not exit normally
  int signal = 0;       // the signal that ended it, when one did
  std::string output;   // what it wrote to stdout
};

// Runs argv[0] (found on PATH unless it holds a '/') with NO_AT_BRIDGE=1 added to the environment, collects its stdout
// and waits for it; calls whileWaiting about every 20 ms until it has ended.
ProcessResult RunAndCapture(const Array<std::string>& argv, const std::function<void()>& whileWaiting);

// Starts argv[0] found on PATH without waiting; the pid (0 on failure, with the errno in error).
// The caller reaps it (waitpid), so that no zombie is left behind.
pid_t StartDetached(const Array<std::string>& argv, int& error);

}  // namespace s3d::desktop
