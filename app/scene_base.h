// The base of the scenes: their share of Data, their manager and the default fades.
#pragma once

#include <memory>

#include "app/data.h"
#include "platform/kit/uncopyable.h"

namespace vantrel {

class SceneManager;

class SceneBase : private s3d::Uncopyable {
 public:
  virtual ~SceneBase() = default;
  virtual void init() = 0;
  virtual void updateFadeIn(double /*t*/) {}
  virtual void update() = 0;
  virtual void updateFadeOut(double /*t*/) {}
  virtual void draw() const = 0;
  // draw, then the fade rectangle with opacity 1 - t
  virtual void drawFadeIn(double t) const;
  // draw, then the fade rectangle with opacity t
  virtual void drawFadeOut(double t) const;

  // Both set by the manager's factory right after the scene is made.
  std::shared_ptr<Data> data;
  SceneManager* manager = nullptr;

 protected:
  void drawFadeRect(double opacity) const;
};

}  // namespace vantrel
