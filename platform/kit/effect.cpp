#include "platform/kit/effect.h"

#include "platform/clock.h"

namespace s3d {

void Effect::add(std::unique_ptr<IEffect> effect) {
  if (effect) effects_.push_back(Entry{std::move(effect), 0.0, Time::GetMillisec()});
}

void Effect::update() {
  const uint32 now = Time::GetMillisec();
  // effects may not add effects from their update, so the list is stable while iterating
  std::erase_if(effects_, [now](Entry& entry) {
    entry.age += static_cast<uint32>(now - entry.lastMs) / 1000.0;
    entry.lastMs = now;
    if (entry.age > kMaxAgeSeconds) return true;
    return !entry.effect->update(entry.age);
  });
}

}  // namespace s3d
