/*
 * Forwards window calls to the installed backend, doing nothing or returning false without one.
 * The dropped-file queue and the background colour are kept in the kit state.
 */
#include "platform/kit/window.h"

#include "platform/kit/kit_state.h"

namespace s3d {
namespace {

// what the kit reports without a backend
constexpr Size kDefaultClientSize{640, 480};

Size ClientSize() {
  const detail::KitState& kit = detail::Kit();
  // With no backend, every size query reports 640 by 480.
  return kit.backend ? kit.backend->clientSize() : kDefaultClientSize;
}

}  // namespace

void SetWindowTitle(const String& title) {
  if (Backend* b = detail::Kit().backend) b->setWindowTitle(title);
}

void SetWindowStyle(WindowType type) {
  if (Backend* b = detail::Kit().backend) b->setWindowStyle(type);
}

bool ResizeWindow(int32 width, int32 height) {
  Backend* b = detail::Kit().backend;
  return b && b->resizeWindow(width, height);
}

void SetWindowMinimumSize(int32 width, int32 height) {
  if (Backend* b = detail::Kit().backend) b->setMinimumWindowSize({width, height});
}

int32 WindowWidth() { return ClientSize().x; }
int32 WindowHeight() { return ClientSize().y; }

Rect WindowClientRect() {
  const Size size = ClientSize();
  return {0, 0, size.x, size.y};
}

void AcceptDroppedFiles(bool accept) {
  detail::KitState& kit = detail::Kit();
  // The flag is kept even without a backend, since Update filters drops by it.
  kit.acceptingDrops = accept;
  if (kit.backend) kit.backend->acceptDroppedFiles(accept);
}

bool HasDroppedFiles() { return !detail::Kit().droppedPaths.empty(); }

Array<String> TakeDroppedFilePaths() {
  Array<String> paths;
  // Swapping hands over the queue and leaves it empty.
  paths.swap(detail::Kit().droppedPaths);
  return paths;
}

void SetBackgroundColor(const Color& color) { detail::Kit().frame.scene.background = color; }
// Converted by Color's rounding: 0.5 gives int(127.5 + 0.5), which is 128.
void SetBackgroundColor(const ColorF& color) { SetBackgroundColor(Color(color)); }
Color GetBackgroundColor() { return detail::Kit().frame.scene.background; }

}  // namespace s3d
