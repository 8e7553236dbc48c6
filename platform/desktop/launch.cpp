/*
 * Opens files by starting xdg-open detached and keeping each child's pid with its path. A child
 * that cannot be started becomes a failure at once in launchFile. reap, called repeatedly, removes
 * children that have ended and records a failure for any that exited nonzero or died by a signal.
 * takeFailures hands the collected failures over and empties the list.
 */
#include "platform/desktop/launch.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "platform/desktop/process.h"
#include "platform/parse.h"

namespace s3d::desktop {

namespace {

String startProblem(int error) {
  // ENOENT from posix_spawnp means xdg-open was not found on PATH.
  if (error == ENOENT) return u"xdg-open is not installed (sudo apt-get install xdg-utils installs it)";
  return u"cannot start xdg-open: " + String::FromUTF8(std::strerror(error));
}

// xdg-open's own exit codes say what went wrong
String endProblem(int status) {
  if (!WIFEXITED(status)) return u"xdg-open was stopped by signal " + ToString(static_cast<int64>(WTERMSIG(status)));
  const int code = WEXITSTATUS(status);
  const char* meaning = code == 1   ? " (error in command line syntax)"
                        : code == 2 ? " (the file does not exist)"
                        : code == 3 ? " (no program to open it with)"
                        : code == 4 ? " (the program to open it with failed)"
                                    : "";
  return u"xdg-open ended with exit status " + ToString(static_cast<int64>(code)) + String::FromUTF8(meaning);
}

}  // namespace

bool Launcher::launchFile(const String& path, const String& verb) {
  // Any other verb is refused without a failure record.
  if (!verb.empty() && verb != u"open") return false;
  if (path.empty()) return false;
  int error = 0;
  const pid_t pid = StartDetached({"xdg-open", path.toNative()}, error);
  if (pid == 0) {
    // Only a missing program names a package to install.
    failures_.push_back({path, startProblem(error), error == ENOENT ? String(u"xdg-utils") : String()});
    return false;
  }
  children_.push_back({pid, path});
  return true;
}

void Launcher::reap() {
  for (size_t i = 0; i < children_.size();) {
    int status = 0;
    const pid_t r = ::waitpid(children_[i].pid, &status, WNOHANG);
    // r == 0 means the child is still running, and it stays in the list. ECHILD means it can no
    // longer be waited for, so it is dropped without a failure.
    if (r == children_[i].pid || (r < 0 && errno == ECHILD)) {
      if (r == children_[i].pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        failures_.push_back({children_[i].path, endProblem(status), String()});
      // i is not advanced, because the next child has moved into slot i.
      children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

Array<LaunchFailure> Launcher::takeFailures() {
  Array<LaunchFailure> taken;
  // The swap leaves failures_ empty, so each failure is taken only once.
  taken.swap(failures_);
  return taken;
}

}  // namespace s3d::desktop
