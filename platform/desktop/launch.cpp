#include "platform/desktop/launch.h"

#include <cerrno>
#include <cstdio>

#include "platform/desktop/process.h"

namespace s3d::desktop {

bool Launcher::launchFile(const String& path, const String& verb) {
  if (!verb.empty() && verb != u"open") return false;
  if (path.empty()) return false;
  int error = 0;
  const pid_t pid = StartDetached({"xdg-open", path.toNative()}, error);
  if (pid == 0) {
    if (error == ENOENT) {
      std::fprintf(stderr, "vantrel: xdg-open is not installed; install it with: sudo apt-get install xdg-utils\n");
    } else {
      std::fprintf(stderr, "vantrel: cannot start xdg-open (error %d)\n", error);
    }
    return false;
  }
  children_.push_back(pid);
  return true;
}

void Launcher::reap() { ReapDetached(children_); }

}  // namespace s3d::desktop
