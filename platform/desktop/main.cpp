// vantrel: the windowed converter. Set-up in order, the application's loop (inside Main, one
// System::Update per frame), clean-up in reverse order.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/main.h"
#include "platform/desktop/desktop_backend.h"
#include "platform/kit/system.h"

namespace {

// one argument naming an existing file or folder: work from the executable's folder, as the
// kit's start-up does (the program itself reads no argument)
void chdirForSingleArgument(int argc, char** argv) {
  if (argc != 2) return;
  std::error_code ec;
  if (!std::filesystem::exists(argv[1], ec)) return;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return;
  if (::chdir(exe.parent_path().c_str()) != 0) std::perror("vantrel: chdir");
}

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// without a display SDL falls back to an off-screen driver and the program would run unseen
bool displayAvailable() { return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("SDL_VIDEODRIVER"); }

}  // namespace

int main(int argc, char** argv) {
  if (!displayAvailable()) {
    std::fprintf(stderr,
                 "vantrel: no display found: neither DISPLAY nor WAYLAND_DISPLAY is set (start it in a graphical "
                 "session, or set SDL_VIDEODRIVER to choose a video driver)\n");
    return 1;
  }
  // numbers are read and written with "." whatever the user's locale says
  std::setlocale(LC_ALL, "C");
  chdirForSingleArgument(argc, argv);

  s3d::desktop::DesktopBackend backend;
  if (!backend.init()) return 1;

  s3d::RunApplication(backend, &vantrel::Main);

  backend.shutdown();
  return 0;
}
