// The start scene: fonts, window, camera, ambient light and the four option panels.
#pragma once

#include "app/data.h"
#include "app/scene_base.h"
#include "platform/kit/font.h"
#include "platform/kit/gui.h"

namespace vantrel {

class Startup : public SceneBase {
 public:
  void init() override;
  void update() override;
  void draw() const override;
};

s3d::DrawableString makeWaitText(const s3d::Font& font);

// The panels with every widget in order, titled, not yet placed.
s3d::GUI makeMainPanel();
s3d::GUI makeInputPanel();
s3d::GUI makePreviewPanel();  // sets the ambient light to match the slider's start
s3d::GUI makeOutputPanel();

// Top-left corner of panel index of that size in a client area of that size.
s3d::Point panelPosition(size_t index, s3d::Size panel, s3d::Size client);
// Puts every panel of data that the user has not dragged at its place for the current client
// size, and keeps every title bar inside the window (a resize moves them).
void placePanels(Data& data);

// The smallest client size the layout needs: the window is never made smaller.
inline constexpr s3d::Size kMinimumClientSize{800, 600};

}  // namespace vantrel
