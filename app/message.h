// Popups: a short text that fades in, rises and fades out over five seconds.
#pragma once

#include <memory>

#include "platform/kit/effect.h"
#include "platform/string.h"

namespace vantrel {

struct Data;

class Message : public s3d::IEffect {
 public:
  explicit Message(const s3d::String& popupText) : text(popupText) {}
  // Draws the popup at age t (seconds); false from age 5 on.
  bool update(double t) override;

  s3d::String text;
  s3d::int32 baseY = 100;  // top edge at age 0
};

std::unique_ptr<Message> makeMessage(const s3d::String& text);
void postMessage(Data& data, const s3d::String& text);

// Opacity of a popup at age t: rises over the first second, falls over the fifth.
double messageOpacity(double t);

}  // namespace vantrel
