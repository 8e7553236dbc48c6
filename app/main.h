// The program's entry, called by the kit once its backend is up.
#pragma once

namespace vantrel {

class SceneManager;

// "Startup" first, then "MainScene".
void registerScenes(SceneManager& manager);
// Runs the scenes until System::Update reports the end.
void Main();

}  // namespace vantrel
