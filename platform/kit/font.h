// Fonts: named font assets with outline styles, and strings drawn centred in the window.
#pragma once

#include <memory>

#include "platform/math.h"
#include "platform/string.h"

namespace s3d {

enum class FontStyle : uint8 { Regular, Bold, Italic, BoldItalic, Bitmap, Outline };

struct FontOutlineStyle {
  Color outlineColor{0, 0, 0, 255};
  Color innerColor{255, 255, 255, 255};
  double outlineWidth = 0.0;
  friend bool operator==(const FontOutlineStyle&, const FontOutlineStyle&) = default;
};

// Everything a backend needs to rasterise a font. The typeface is a family name such as
// "M+ 1p black"; the desktop backend maps it to a font file.
struct FontSpec {
  int32 size = 24;
  String typeface;
  FontStyle style = FontStyle::Regular;
  FontOutlineStyle outline;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

class Font;

// A text bound to a font, ready to be queued for drawing.
struct DrawableString {
  std::shared_ptr<const FontSpec> font;  // empty: draws nothing
  String text;

  // Queues the text horizontally centred in the window with its top at y.
  void drawCenter(double y, const Color& color = Color(255, 255, 255, 255),
                  double lineSpacing = 1.0) const;
  // Width in pixels of its widest line; 0 without a font or a backend.
  double width() const;
};

// Shared handle; copies refer to the same font, so an outline style set on one shows in all.
class Font {
 public:
  Font() = default;  // empty: draws nothing
  Font(int32 size, const String& typeface, FontStyle style = FontStyle::Regular);

  bool isEmpty() const { return !spec_; }
  void setOutlineStyle(const FontOutlineStyle& style);
  DrawableString operator()(const String& text) const { return {spec_, text}; }
  const std::shared_ptr<FontSpec>& spec() const { return spec_; }

 private:
  std::shared_ptr<FontSpec> spec_;
};

// Registers a named font, made on first use; false when the name is taken.
bool RegisterFontAsset(const String& name, int32 size, const String& typeface = u"M+ 1p black",
                       FontStyle style = FontStyle::Regular, const String& tags = u"",
                       bool preload = false);
// The registered font of that name; an empty font for an unknown name.
Font FontAsset(const String& name);

}  // namespace s3d
