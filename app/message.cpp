/*
 * Times and draws popups. Each Message is an effect whose age t, in seconds, sets both its opacity
 * and its top edge. postMessage starts a new popup under the lowest popup still shown, so popups
 * never cover one another. drawPopupText draws every line on a dark band with a shadow, and the
 * one-frame loading notice calls it too.
 */
#include "app/message.h"

#include <algorithm>
#include <cmath>

#include "app/data.h"
#include "platform/kit/font.h"
#include "platform/kit/window.h"

namespace vantrel {

// Worked values: t 0.5 gives 0.5, t 2.5 gives 1 and t 4.5 gives 0.5.
double messageOpacity(double t) {
  if (t < 1.0) return t;
  if (t > 4.0) return 5.0 - t;
  return 1.0;
}

namespace {

// an empty text is still one (empty) line
Array<String> popupLines(const String& text) {
  Array<String> lines = text.split(u'\n');
  if (lines.empty()) lines.emplace_back();
  return lines;
}

}  // namespace

s3d::Rect popupBand(double centerX, double top, double textWidth) {
  // The text width is rounded up and padded on both sides: text 101.3 pixels wide gives a band of
  // 102 + 12 = 114.
  const double width = std::ceil(textWidth) + 2 * kBandPadding;
  return {static_cast<s3d::int32>(std::floor(centerX - width / 2)), static_cast<s3d::int32>(top) - 1,
          static_cast<s3d::int32>(width), kPopupLineHeight};
}

// The popup rises 20 pixels per second, in whole pixels: at t 1.55 the top is baseY - 31.
double Message::top(double t) const { return baseY - std::floor(20.0 * t); }

s3d::int32 Message::height() const { return static_cast<s3d::int32>(popupLines(text).size()) * kPopupLineHeight; }

void drawPopupText(const s3d::String& text, double top, double opacity) {
  const double a = opacity;
  double y = top;
  const s3d::Font font = s3d::FontAsset(u"Small");
  const double centerX = s3d::WindowWidth() / 2.0;
  for (const String& line : popupLines(text)) {
    const s3d::DrawableString drawable = font(line);
    // An empty line gets no band but still moves y down, so the lines after it keep their places.
    if (!line.empty()) popupBand(centerX, y, drawable.width()).draw(s3d::Color(s3d::ColorF(0, 0, 0, kBandOpacity * a)));
    drawable.drawCenter(y + 2, s3d::Color(s3d::ColorF(0, 0, 0, a)));  // shadow
    drawable.drawCenter(y, s3d::Color(s3d::ColorF(1, 1, 1, a)));
    y += kPopupLineHeight;
  }
}

bool Message::update(double t) {
  drawPopupText(text, top(t), messageOpacity(t));
  return t < 5.0;
}

std::unique_ptr<Message> makeMessage(const s3d::String& text) { return std::make_unique<Message>(text); }

void postMessage(Data& data, const s3d::String& text) {
  std::unique_ptr<Message> message = makeMessage(text);
  double lowestBottom = 0;
  // every popup rises at the same speed, so one that starts clear of the others stays clear
  data.messages.forEach([&](const s3d::IEffect& effect, double age) {
    // Only Message effects count, so any other effect in the list does not push the new popup
    // down.
    if (const auto* shown = dynamic_cast<const Message*>(&effect))
      lowestBottom = std::max(lowestBottom, shown->top(age) + shown->height());
  });
  // Example: a two-line popup with baseY 100 at age 1 has its top at 80 and its bottom at 120, so
  // the new popup starts at 120.
  message->baseY = std::max(message->baseY, static_cast<s3d::int32>(std::ceil(lowestBottom)));
  data.messages.add(std::move(message));
}

}  // namespace vantrel
