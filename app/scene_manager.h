// Named scenes made by factories, run one at a time with fades through black between them.
#pragma once

#include <functional>
#include <unordered_map>

#include "app/scene_base.h"
#include "platform/stopwatch.h"

namespace vantrel {

enum class TransitionState { none, fadeIn, active, fadeOut };

class SceneManager {
 public:
  using Factory = std::function<std::shared_ptr<SceneBase>()>;

  SceneManager() : data(std::make_shared<Data>()) {}

  // Registers Scene under name; false, changing nothing, when the name is taken.
  template <class Scene>
  bool add(const String& name) {
    if (factories.contains(name)) return false;
    factories.emplace(name, [this]() -> std::shared_ptr<SceneBase> {
      auto scene = std::make_shared<Scene>();
      scene->manager = this;
      scene->data = data;
      return scene;
    });
    if (!firstState) firstState = name;
    return true;
  }

  // Fades the current scene out over 500 ms, then makes the named one; false for an
  // unregistered name.
  bool changeScene(const String& name);
  void update();
  void draw() const;
  // Makes the named scene current and fades it in, without a fade-out.
  void startScene(const String& name);

  // Declared so that the default destructor releases firstState first and the factories
  // last, with Data after the current scene.
  std::unordered_map<String, Factory> factories;
  std::shared_ptr<Data> data;
  std::shared_ptr<SceneBase> current;
  String currentState;
  String nextState;
  Optional<String> firstState;
  TransitionState transitionState = TransitionState::none;
  s3d::Stopwatch stopwatch;
  s3d::int32 transitionTimeMs = 1000;
  ColorF fadeColor{0, 0, 0, 1};

 private:
  double progress() const { return static_cast<double>(stopwatch.ms()) / transitionTimeMs; }
};

}  // namespace vantrel
