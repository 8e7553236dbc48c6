// Keyboard, mouse and drop input of the desktop window, collected from SDL events.
//
// Supported:
//  [x] quit requests: the window's close button (SDL_QUIT / SDL_WINDOWEVENT_CLOSE), Escape, SIGTERM
//  [x] keys by Windows virtual-key code: went down this frame, held (F1, F9, Delete, letters, digits...)
//  [x] mouse buttons left / right / middle (virtual-key codes 1, 2, 4), cursor in client pixels, wheel steps
//  [x] files dropped on the window, kept in the order SDL delivers them until taken
//  [x] mouse input that the GUI takes is hidden from the scene (no orbit or zoom through a panel)
#pragma once

#include <SDL.h>

#include <array>
#include <string>

#include "platform/kit/backend.h"

namespace s3d::desktop {

class Input {
 public:
  // Starts a frame: forgets what went down in the previous one.
  void newFrame();
  // Takes one SDL event; returns true when it asks the program to end.
  bool processEvent(const SDL_Event& event);
  // What the scene gets of this frame's input, once the GUI has said whether it wants the mouse:
  // the wheel and the mouse buttons pressed over a panel stay the GUI's until released.
  // Takes the dropped files.
  FrameInput frame(bool guiWantsMouse);
  // Where SDL's events last put the cursor, client pixels (outside the window while a button
  // held since inside is dragging).
  Point cursor() const { return cursor_; }
  // Whether the cursor is over the window or held there by a drag, as the events tell.
  bool cursorInWindow() const { return cursorInWindow_; }

  static uint8 VirtualKeyOf(SDL_Keycode key);

 private:
  bool quit_ = false;
  std::array<bool, 256> down_{};
  std::array<bool, 256> held_{};
  // a button pressed while the GUI wanted the mouse stays the GUI's until released
  std::array<bool, 256> heldForGui_{};
  Point cursor_;
  bool cursorInWindow_ = false;
  int32 wheel_ = 0;
  Array<std::string> dropped_;
};

}  // namespace s3d::desktop
