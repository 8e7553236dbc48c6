// Input of the current frame, as read by the last System::Update.
#pragma once

#include "platform/math.h"

namespace s3d {

// A key or mouse button by its Windows virtual-key code.
struct Key {
  uint8 code = 0;
  // Held at the last poll.
  bool pressed() const;
  // Went down since the poll before.
  bool clicked() const;
};

inline constexpr Key MouseL{0x01};
inline constexpr Key MouseR{0x02};
inline constexpr Key KeyEscape{0x1B};
inline constexpr Key KeyDelete{0x2E};
inline constexpr Key KeyF1{0x70};
inline constexpr Key KeyF9{0x78};

// Cursor position in client pixels.
Point CursorPos();
// Wheel steps of this frame: +1 for each step towards the user, -1 for each away.
int32 MouseWheel();

}  // namespace s3d
