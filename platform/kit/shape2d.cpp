/*
 * Queues the rectangle into the kit's current 2D list instead of drawing it at once.
 */
#include "platform/kit/shape2d.h"

#include "platform/kit/kit_state.h"

namespace s3d {

void Rect::draw(const Color& color) const {
  detail::OverlayTarget(detail::Kit()).emplace_back(std::in_place_type<RectDraw>, RectDraw{*this, color});
}

}  // namespace s3d
