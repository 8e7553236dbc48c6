// Popups: a short text that fades in, rises and fades out over five seconds.
#pragma once

#include <memory>

#include "platform/kit/effect.h"
#include "platform/kit/shape2d.h"
#include "platform/string.h"

namespace vantrel {

struct Data;

// Height of one popup line in pixels; popups shown together are kept this far apart per line.
inline constexpr s3d::int32 kPopupLineHeight = 20;
// Behind each line a dark band, this far wider than the text on both sides and this opaque
// while the text is fully shown: the line stays readable over the panels and a light background.
inline constexpr s3d::int32 kBandPadding = 6;
inline constexpr double kBandOpacity = 0.55;

class Message : public s3d::IEffect {
 public:
  explicit Message(const s3d::String& popupText) : text(popupText) {}
  // Draws the popup at age t (seconds); false from age 5 on. Each line of text is drawn
  // centred under the one before.
  bool update(double t) override;
  // Top edge at age t.
  double top(double t) const;
  s3d::int32 height() const;

  s3d::String text;        // lines separated by "\n": a fixed text, then its reason or example
  s3d::int32 baseY = 100;  // top edge at age 0
};

std::unique_ptr<Message> makeMessage(const s3d::String& text);
// The new popup starts at 100, or right under the lowest popup still shown when that reaches
// further down, so popups posted together never overlap.
void postMessage(Data& data, const s3d::String& text);

// The band behind a line of that width whose text has its top at top, centred on centerX: the
// line's height, from one pixel above the text.
s3d::Rect popupBand(double centerX, double top, double textWidth);

// Draws text as a popup of that opacity draws it: each line centred under the one before, on its
// band, the first with its top at top.
void drawPopupText(const s3d::String& text, double top, double opacity);

// Opacity of a popup at age t: rises over the first second, falls over the fifth.
double messageOpacity(double t);

}  // namespace vantrel
