/*
 * Turns SDL events into per-frame input keyed by a virtual-key code. processEvent records presses
 * in down_ (this frame only) and held_ (until release), newFrame clears down_ and the wheel, and
 * frame hands the scene a FrameInput. Mouse buttons share the 256-entry arrays with the keys, at
 * codes 1, 2 and 4. frame must run after the GUI has said whether it wants the mouse: a button
 * pressed while it does is kept in heldForGui_ and hidden from the scene until it is released.
 * Dropped file paths pile up until frame takes them.
 */
#include "platform/desktop/input.h"

namespace s3d::desktop {

namespace {

// Low codes let the buttons index the same arrays as the keys; isMouseKey tells them apart in
// frame.
constexpr uint8 kLeftButton = 0x01;
constexpr uint8 kRightButton = 0x02;
constexpr uint8 kMiddleButton = 0x04;

// Any other button gives 0, which processEvent ignores.
uint8 virtualKeyOfButton(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return kLeftButton;
    case SDL_BUTTON_RIGHT: return kRightButton;
    case SDL_BUTTON_MIDDLE: return kMiddleButton;
    default: return 0;
  }
}

bool isMouseKey(uint8 vk) { return vk == kLeftButton || vk == kRightButton || vk == kMiddleButton; }

}  // namespace

uint8 Input::VirtualKeyOf(SDL_Keycode key) {
  // F1..F12 give 0x70..0x7B, so F5 gives 0x70 + 4 = 0x74.
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<uint8>(0x70 + (key - SDLK_F1));
  // SDL's letter keycodes are lowercase, while the code is the uppercase letter: SDLK_q gives 'Q'.
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint8>('A' + (key - SDLK_a));
  // SDL's digit keycodes are their ASCII values, which are used unchanged.
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint8>(key);
  switch (key) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN: return 0x0D;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    // Unmapped keys give 0, which processEvent never records.
    default: return 0;
  }
}

void Input::newFrame() {
  // held_ survives across frames; only the went-down flags and the wheel belong to a single frame.
  down_.fill(false);
  wheel_ = 0;
}

bool Input::processEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
      if (event.window.event == SDL_WINDOWEVENT_ENTER) cursorInWindow_ = true;
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) cursorInWindow_ = false;
      break;
    case SDL_KEYDOWN: {
      // Escape asks to quit, and it is still recorded below as key 0x1B.
      if (event.key.keysym.sym == SDLK_ESCAPE) quit_ = true;
      const uint8 vk = VirtualKeyOf(event.key.keysym.sym);
      // Auto-repeat events would make a held key go down again on each repeat, so only the first
      // press counts.
      if (vk != 0 && !event.key.repeat) {
        down_[vk] = true;
        held_[vk] = true;
      }
      break;
    }
    case SDL_KEYUP: {
      const uint8 vk = VirtualKeyOf(event.key.keysym.sym);
      if (vk != 0) held_[vk] = false;
      break;
    }
    case SDL_MOUSEMOTION:
      cursor_ = {event.motion.x, event.motion.y};
      cursorInWindow_ = true;  // SDL reports motion over the window, or while a drag holds it
      break;
    case SDL_MOUSEBUTTONDOWN: {
      const uint8 vk = virtualKeyOfButton(event.button.button);
      cursor_ = {event.button.x, event.button.y};
      if (vk != 0) {
        down_[vk] = true;
        held_[vk] = true;
      }
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      const uint8 vk = virtualKeyOfButton(event.button.button);
      cursor_ = {event.button.x, event.button.y};
      if (vk != 0) {
        held_[vk] = false;
        // The release ends the GUI's claim, so the next press of this button is judged afresh.
        heldForGui_[vk] = false;
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      // SDL: positive y is away from the user; the scene counts steps towards the user
      int32 steps = event.wheel.y;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
      // Steps add up over the frame's events; one notch away from the user adds -1.
      wheel_ -= steps;
      break;
    }
    case SDL_DROPFILE:
      if (event.drop.file) {
        dropped_.emplace_back(event.drop.file);
        // SDL allocates the dropped path; it is copied into a std::string before SDL_free releases
        // it.
        SDL_free(event.drop.file);
      }
      break;
    default:
      break;
  }
  // quit_ is never cleared, so every event after a quit request also returns true.
  return quit_;
}

FrameInput Input::frame(bool guiWantsMouse) {
  FrameInput in;
  in.quit = quit_;
  for (const uint8 vk : {kLeftButton, kRightButton, kMiddleButton}) {
    // A button that went down this frame while the GUI wants the mouse becomes the GUI's for as
    // long as it is held. If it was pressed and released within the same frame, held_ is already
    // false and nothing is claimed.
    if (down_[vk] && guiWantsMouse) heldForGui_[vk] = held_[vk];
    if (!held_[vk]) heldForGui_[vk] = false;
  }
  for (size_t vk = 0; vk < 256; ++vk) {
    // Only mouse codes are ever hidden. Example: left pressed over a panel and then dragged off it
    // keeps heldForGui_[1] true, so keyDown[1] stays false until release.
    const bool gui = isMouseKey(static_cast<uint8>(vk)) && (heldForGui_[vk] || (down_[vk] && guiWantsMouse));
    in.keyDown[vk] = held_[vk] && !gui;
    in.keyWentDown[vk] = down_[vk] && !gui;
  }
  in.cursor = cursor_;
  // While the GUI wants the mouse, the frame's wheel steps are dropped for the scene, not kept for
  // later.
  in.wheel = guiWantsMouse ? 0 : wheel_;
  for (const std::string& path : dropped_) in.droppedPaths.push_back(String::FromNative(path));
  // Each dropped path is handed out exactly once.
  dropped_.clear();
  return in;
}

}  // namespace s3d::desktop
