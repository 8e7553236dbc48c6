/*
 * SceneManager runs one scene at a time through fade-in, active and fade-out states, timed by a
 * stopwatch, and builds each scene by name from its factories. SceneBase's fade draws lay a
 * rectangle in the manager's fade colour over the scene's own drawing.
 */
#include "app/scene_manager.h"

#include "platform/kit/window.h"

namespace vantrel {

void SceneBase::drawFadeIn(double t) const {
  draw();
  drawFadeRect(1.0 - t);
}

void SceneBase::drawFadeOut(double t) const {
  draw();
  drawFadeRect(t);
}

void SceneBase::drawFadeRect(double opacity) const {
  ColorF color = manager->fadeColor;
  color.a = opacity;
  s3d::WindowClientRect().draw(s3d::Color(color));
}

bool SceneManager::changeScene(const String& name) {
  if (!factories.contains(name)) return false;
  nextState = name;
  // Each change fades out and then fades in over 500 ms. The switch itself happens in update once
  // the fade-out time has passed.
  transitionTimeMs = 500;
  transitionState = TransitionState::fadeOut;
  stopwatch.restart();
  return true;
}

void SceneManager::startScene(const String& name) {
  currentState = name;
  current = factories.at(name)();
  current->init();
  transitionState = TransitionState::fadeIn;
  stopwatch.restart();
}

void SceneManager::update() {
  if (!current) {
    if (!firstState) return;
    startScene(*firstState);
  }
  // Example with 500 ms: 250 ms into a fade-out, t is 0.5. At 600 ms the new scene is made and its
  // fade-in starts at t 0.
  s3d::int32 elapsed = stopwatch.ms();
  if (transitionState == TransitionState::fadeOut && elapsed >= transitionTimeMs) {
    // The old scene is destroyed before the new one is made, so the two never exist at the same
    // time.
    current.reset();
    current = factories.at(nextState)();
    current->init();
    currentState = nextState;
    transitionState = TransitionState::fadeIn;
    stopwatch.restart();
    elapsed = 0;
  }
  if (transitionState == TransitionState::fadeIn && elapsed >= transitionTimeMs) {
    transitionState = TransitionState::active;
    stopwatch.reset();
  }
  const double t = static_cast<double>(elapsed) / transitionTimeMs;
  switch (transitionState) {
    case TransitionState::fadeIn: current->updateFadeIn(t); break;
    case TransitionState::active: current->update(); break;
    case TransitionState::fadeOut: current->updateFadeOut(t); break;
    case TransitionState::none: break;
  }
}

void SceneManager::draw() const {
  if (!current) return;
  switch (transitionState) {
    case TransitionState::active: current->draw(); break;
    case TransitionState::fadeIn: current->drawFadeIn(progress()); break;
    case TransitionState::fadeOut: current->drawFadeOut(progress()); break;
    case TransitionState::none: break;
  }
}

}  // namespace vantrel
