#include "platform/desktop/window.h"

#include <SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace s3d::desktop {

namespace {

constexpr uint64 kTargetFps = 60;

#if defined(__SANITIZE_ADDRESS__)
// glvnd unloads Mesa's driver when the display closes, before LeakSanitizer looks: keep it mapped
// (GLX under X11, EGL under SDL's off-screen driver)
// so the leaks Mesa makes show its name and the suppressions for it apply
void keepGlDriverLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const char* name = info->dlpi_name;
        if (name && (std::strstr(name, "/dri/") || std::strstr(name, "libGLX_mesa") || std::strstr(name, "libEGL_mesa") ||
                     std::strstr(name, "libgallium") || std::strstr(name, "libLLVM"))) {
          dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}
#else
void keepGlDriverLoaded() {}
#endif

const char* setValue(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// The display the user meant: X11's, else Wayland's.
const char* displayName() {
  if (const char* x11 = setValue("DISPLAY")) return x11;
  const char* wayland = setValue("WAYLAND_DISPLAY");
  return wayland ? wayland : "";
}

}  // namespace

bool Window::init(const std::string& title) {
  // left to itself SDL falls back to an off-screen driver when the display cannot be reached,
  // and the program would run on unseen; a driver chosen on purpose is the user's
  const bool driverChosen = setValue("SDL_VIDEODRIVER") != nullptr;
  if (!driverChosen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
    if (driverChosen) {
      std::fprintf(stderr, "vantrel: cannot start SDL video: %s\n", SDL_GetError());
    } else {
      std::fprintf(stderr, "vantrel: cannot open display %s\n", displayName());
    }
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  // hidden until the first frame is drawn, so the user never sees an uninitialised buffer
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kDefaultWidth, kDefaultHeight, flags);
  if (!window_) {
    std::fprintf(stderr, "vantrel: cannot open the window: %s\n", SDL_GetError());
    SDL_Quit();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    std::fprintf(stderr, "vantrel: cannot create an OpenGL 3.3 core context: %s\n", SDL_GetError());
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  keepGlDriverLoaded();
  // fails under Xvfb; pace() limits the rate either way
  SDL_GL_SetSwapInterval(1);
  lastFrameTicks_ = SDL_GetPerformanceCounter();
  return true;
}

void Window::shutdown() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  context_ = nullptr;
  window_ = nullptr;
  SDL_Quit();
}

uint64 Window::x11WindowId() const {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window_ && SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
    return static_cast<uint64>(info.info.x11.window);
  }
#endif
  return 0;
}

void Window::setTitle(const std::string& utf8Title) { SDL_SetWindowTitle(window_, utf8Title.c_str()); }

void Window::setResizable(bool resizable) {
  SDL_SetWindowResizable(window_, resizable ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void Window::setClientSize(int32 width, int32 height) { SDL_SetWindowSize(window_, width, height); }

int32 Window::clientWidth() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return w;
}

int32 Window::clientHeight() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return h;
}

void Window::drawableSize(int32& width, int32& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }

void Window::present() {
  SDL_GL_SwapWindow(window_);
  if (!shown_) SDL_ShowWindow(window_);
  shown_ = true;
  pace();
}

void Window::pace() {
  const uint64 freq = SDL_GetPerformanceFrequency();
  const uint64 frameTicks = freq / kTargetFps;
  uint64 now = SDL_GetPerformanceCounter();
  const uint64 due = lastFrameTicks_ + frameTicks;
  if (now < due) {
    const uint64 waitMs = (due - now) * 1000 / freq;
    if (waitMs > 0) SDL_Delay(static_cast<Uint32>(waitMs));
    now = SDL_GetPerformanceCounter();
  }
  // after a long stall (a dialog) start afresh instead of racing to catch up
  lastFrameTicks_ = (now - lastFrameTicks_ > 4 * frameTicks) ? now : due;
}

}  // namespace s3d::desktop
