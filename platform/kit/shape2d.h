// 2D shapes the program draws: the fade rectangle.
#pragma once

#include "platform/math.h"

namespace s3d {

using Size = Point;

struct Rect {
  int32 x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
  // Queues the filled rectangle after everything queued so far this frame.
  void draw(const Color& color) const;
};

}  // namespace s3d
