// The desktop window: SDL2 window with an OpenGL 3.3 core context, and frame pacing.
//
// Supported:
//  [x] one resizable or fixed window, its title and client size (logical pixels)
//  [x] OpenGL 3.3 core context with a 24-bit depth buffer, made current on the main thread
//  [x] present (swap) and a frame limiter at 60 frames per second (Xvfb refuses vsync)
#pragma once

#include <SDL.h>

#include <string>

#include "platform/types.h"

namespace s3d::desktop {

class Window {
 public:
  static constexpr int32 kDefaultWidth = 800;
  static constexpr int32 kDefaultHeight = 600;

  // Starts SDL video, opens the window and its GL context; false (with the reason on
  // stderr) when any of it fails.
  bool init(const std::string& title);
  void shutdown();

  SDL_Window* sdlWindow() const { return window_; }
  SDL_GLContext glContext() const { return context_; }
  // The window's X11 id, for dialogs to be kept above it; 0 under Wayland or off-screen.
  uint64 x11WindowId() const;

  void setTitle(const std::string& utf8Title);
  void setResizable(bool resizable);
  void setClientSize(int32 width, int32 height);
  int32 clientWidth() const;
  int32 clientHeight() const;
  // Pixels of the GL drawable (equal to the client size without high-DPI scaling).
  void drawableSize(int32& width, int32& height) const;

  // Swaps the buffers and waits out the rest of the frame's time.
  void present();

 private:
  void pace();

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool shown_ = false;
  uint64 lastFrameTicks_ = 0;
};

}  // namespace s3d::desktop
