// The main loop and start-up of the kit.
#pragma once

#include "platform/kit/backend.h"

namespace s3d {

// Installs the backend with a fresh kit state (fonts, panels, 3D state, input), runs main
// and uninstalls it again when main returns. The desktop program's main() is just this.
void RunApplication(Backend& backend, void (*main)());

// The same installation for code that steps frames itself (tests): the kit state lives as
// long as the scope.
class BackendScope {
 public:
  explicit BackendScope(Backend& backend);
  ~BackendScope();
  BackendScope(const BackendScope&) = delete;
  BackendScope& operator=(const BackendScope&) = delete;
};

namespace System {

// Ends a frame: presents what was queued, reads input and runs the GUI update. False when
// the program must end (close button, Escape).
bool Update();
// Presents what has been queued since the last frame as a frame of its own, reading no input and
// counting no frame: a frame that must be seen before a long step of this frame (a load).
void Present();
// Frames ended so far (calls of Update).
uint64 FrameCount();
// Opens a file with its associated program; the result tells whether it could be started.
bool LaunchFile(const String& path, const String& verb = u"open", const String& parameters = u"");
// Launches that could not start or whose launcher ended with a failure since the last call.
Array<LaunchFailure> TakeLaunchFailures();

}  // namespace System

// Frames counted in the last whole second.
int32 CurrentFPS();

}  // namespace s3d
