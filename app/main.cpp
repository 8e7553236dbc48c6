/*
 * Registers the startup and main scenes, then updates and draws the scene manager once each frame
 * until System::Update returns false.
 */
#include "app/main.h"

#include "app/main_scene.h"
#include "app/scene_manager.h"
#include "app/startup.h"
#include "platform/kit/system.h"

namespace vantrel {

void registerScenes(SceneManager& manager) {
  manager.add<Startup>(u"Startup");
  manager.add<MainScene>(u"MainScene");
}

void Main() {
  SceneManager manager;
  registerScenes(manager);
  while (s3d::System::Update()) {
    manager.update();
    manager.draw();
  }
}

}  // namespace vantrel
