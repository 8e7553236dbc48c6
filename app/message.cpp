#include "app/message.h"

#include <cmath>

#include "app/data.h"
#include "platform/kit/font.h"

namespace vantrel {

double messageOpacity(double t) {
  if (t < 1.0) return t;
  if (t > 4.0) return 5.0 - t;
  return 1.0;
}

bool Message::update(double t) {
  const double a = messageOpacity(t);
  const double y = baseY - std::floor(20.0 * t);
  const s3d::DrawableString drawable = s3d::FontAsset(u"Small")(text);
  drawable.drawCenter(y + 2, s3d::Color(s3d::ColorF(0, 0, 0, a)));  // shadow
  drawable.drawCenter(y, s3d::Color(s3d::ColorF(1, 1, 1, a)));
  return t < 5.0;
}

std::unique_ptr<Message> makeMessage(const s3d::String& text) { return std::make_unique<Message>(text); }

void postMessage(Data& data, const s3d::String& text) { data.messages.add(makeMessage(text)); }

}  // namespace vantrel
