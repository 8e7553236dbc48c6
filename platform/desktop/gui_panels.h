// The kit's retained GUI panels drawn and operated with Dear ImGui.
//
// Supported:
//  [x] titled panels at their position, sized by our own layout (so measurePanel and the drawn
//      panel agree): rows of texts, buttons, sliders, check boxes and radio groups (items stacked),
//      horizontal lines on their own rows
//  [x] disabled widgets greyed and inert; buttons pushed on release over the button
//  [x] check box toggles, radio picks, slider moves and panel drags (by the title) as GUI events
//  [x] panels keep their creation order on screen (no bring-to-front)
//  [x] a panel dragged past the window's edge stops with its title bar inside (KeepTitleBarInside)
//  [x] VANTREL_DEBUG_LAYOUT=1: panel and widget rectangles on stderr whenever they change
#pragma once

#include <imgui.h>

#include <cmath>
#include <map>
#include <string>

#include "platform/kit/backend.h"

namespace s3d::desktop {

struct WidgetBox {
  size_t entry = 0;
  float x = 0, y = 0, w = 0, h = 0;  // relative to the panel's top-left corner
};

struct PanelLayout {
  float width = 0, height = 0;
  Array<WidgetBox> boxes;
};

// Metrics shared by the layout and the ImGui style.
struct PanelMetrics {
  float padding = 8;        // around the content
  float framePadX = 8;      // inside buttons and the title bar
  float framePadY = 4;
  float spacingX = 8;       // between widgets of a row
  float spacingY = 6;       // between rows
  float itemSpacingY = 2;   // between the items of a check box or radio group
  float innerSpacing = 6;   // box to label
  float sliderWidth = 160;
  float namedTextWidth = 64;  // seven digits
  float fontSize = 16;

  float frameHeight() const { return fontSize + 2 * framePadY; }
  float titleHeight() const { return fontSize + 2 * framePadY; }
};

PanelLayout LayoutPanel(const GUIPanel& panel, ImFont& font, const PanelMetrics& metrics = {});

class GuiPanels {
 public:
  void init(ImFont* font);
  // The ImGui style the layout assumes.
  void applyStyle(ImGuiStyle& style) const;

  Size measure(const GUIPanel& panel) const;
  int32 titleHeight() const { return static_cast<int32>(std::ceil(metrics_.titleHeight())); }
  // Builds this frame's panel windows (between ImGui::NewFrame and ImGui::Render) and returns
  // what the user did with them.
  Array<GUIEvent> build(const GUIPanels& panels);

 private:
  void drawWidget(const GUIPanel& panel, const GUIEntry& entry, const WidgetBox& box, ImVec2 origin,
                  Array<GUIEvent>& events);
  void printLayoutIfChanged(const GUIPanels& panels);

  ImFont* font_ = nullptr;
  PanelMetrics metrics_;
  // where each panel (by serial) was last put, to tell the application's moves from the user's
  std::map<uint32, Point> placed_;
  bool debugLayout_ = false;
  std::string lastLayout_;
};

}  // namespace s3d::desktop
