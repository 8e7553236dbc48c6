/*
 * Each effect's age grows by the milliseconds passed between calls. The kit is marked as drawing
 * effects during update, so what the effects queue lands in its above-panels list.
 */
#include "platform/kit/effect.h"

#include "platform/clock.h"
#include "platform/kit/kit_state.h"

namespace s3d {

void Effect::add(std::unique_ptr<IEffect> effect) {
  if (effect) effects_.push_back(Entry{std::move(effect), 0.0, Time::GetMillisec()});
}

void Effect::update() {
  const uint32 now = Time::GetMillisec();
  detail::KitState& kit = detail::Kit();
  // The previous value is restored, not cleared, so a caller that had already set the flag keeps
  // it.
  const bool wasDrawingEffects = kit.drawingEffects;
  kit.drawingEffects = true;
  // effects may not add effects from their update, so the list is stable while iterating
  std::erase_if(effects_, [now](Entry& entry) {
    // The unsigned subtraction stays right across a wrap of the millisecond counter: lastMs
    // 4294967290 and now 5 give 11 ms, or 0.011 s.
    entry.age += static_cast<uint32>(now - entry.lastMs) / 1000.0;
    entry.lastMs = now;
    if (entry.age > kMaxAgeSeconds) return true;
    return !entry.effect->update(entry.age);
  });
  kit.drawingEffects = wasDrawingEffects;
}

void Effect::forEach(const std::function<void(const IEffect&, double age)>& visit) const {
  const uint32 now = Time::GetMillisec();
  for (const Entry& entry : effects_) visit(*entry.effect, entry.age + static_cast<uint32>(now - entry.lastMs) / 1000.0);
}

}  // namespace s3d
