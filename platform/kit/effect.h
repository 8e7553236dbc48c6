// s3d::Effect: a list of timed objects updated once per frame with their age.
#pragma once

#include <functional>
#include <memory>

#include "platform/kit/uncopyable.h"
#include "platform/types.h"

namespace s3d {

class IEffect : private Uncopyable {
 public:
  virtual ~IEffect() = default;
  // Draws the effect at age t (seconds since it was added); false ends it.
  virtual bool update(double t) = 0;
};

class Effect {
 public:
  static constexpr double kMaxAgeSeconds = 10.0;

  // Takes sole ownership; the age starts at 0 now.
  void add(std::unique_ptr<IEffect> effect);
  // Adds the time passed since the previous call (or since an effect's add) to every age,
  // calls each effect in the order added, and destroys those that return false; an effect
  // older than kMaxAgeSeconds is destroyed without being called. What the effects draw goes
  // above the panels.
  void update();
  // Each live effect in the order added, with its age now (the time since its add).
  void forEach(const std::function<void(const IEffect&, double age)>& visit) const;
  size_t size() const { return effects_.size(); }
  bool isEmpty() const { return effects_.empty(); }

 private:
  struct Entry {
    std::unique_ptr<IEffect> effect;
    double age = 0.0;
    uint32 lastMs = 0;
  };
  Array<Entry> effects_;
};

}  // namespace s3d
