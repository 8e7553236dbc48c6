/*
 * Fonts are shared specs kept by name in the kit's table. Texts are queued into the kit's overlay,
 * and widths are asked of the backend.
 */
#include "platform/kit/font.h"

#include <algorithm>

#include "platform/kit/kit_state.h"
#include "platform/kit/window.h"

namespace s3d {

Font::Font(int32 size, const String& typeface, FontStyle style)
    : spec_(std::make_shared<FontSpec>(FontSpec{size, typeface, style, {}})) {}

void Font::setOutlineStyle(const FontOutlineStyle& style) {
  if (spec_) spec_->outline = style;
}

void DrawableString::drawCenter(double y, const Color& color, double lineSpacing) const {
  if (!font) return;
  detail::KitState& kit = detail::Kit();
  // The spec is copied by value into the draw, so a later outline change on the font leaves this
  // queued text as it was.
  detail::OverlayTarget(kit).emplace_back(std::in_place_type<TextDraw>,
                                          TextDraw{*font, text, WindowWidth() / 2.0, y, lineSpacing, color});
}

double DrawableString::width() const {
  Backend* backend = detail::Kit().backend;
  if (!font || !backend) return 0.0;
  double widest = 0.0;
  // The backend measures single lines, so each piece between line breaks is measured alone and the
  // widest one wins.
  for (const String& line : text.split(u'\n')) widest = std::max(widest, backend->textWidth(*font, line));
  return widest;
}

bool RegisterFontAsset(const String& name, int32 size, const String& typeface, FontStyle style,
                       const String& /*tags*/, bool /*preload*/) {
  // backends rasterise lazily from the recorded size and typeface, so registering only records them
  return detail::Kit().fonts.try_emplace(name, Font(size, typeface, style)).second;
}

Font FontAsset(const String& name) {
  auto& fonts = detail::Kit().fonts;
  const auto found = fonts.find(name);
  return found == fonts.end() ? Font() : found->second;
}

}  // namespace s3d
