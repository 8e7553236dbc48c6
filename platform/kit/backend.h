// The backend interface: what the kit needs of a window system, a GUI and a renderer.
// Two siblings implement it: platform/desktop (SDL2, Dear ImGui, OpenGL, vantrel-dialog) and
// platform/headless (a controllable clock, scripted input, recorded draws, for tests).
//
// One frame, as System::Update runs it (the application's frame is everything between two
// calls; System::Present runs step 1 alone, in the middle of one):
//   1. present(frame, panels)   render what the application queued, then the shown panels
//   2. pollEvents()             input since the previous poll; quit ends the program
//   3. updateGui(panels, input) this frame's interactions with the panels
// The kit clears every widget's per-frame flags, then applies the events (ignoring those of
// hidden or inactive panels and of disabled widgets), so the application reads this frame's
// GUI states during its update.
//
// Time comes from s3d::Time::GetMillisec (platform/clock.h); a backend with its own clock
// installs it with Time::SetMillisecSource.
#pragma once

#include <array>
#include <memory>

#include "platform/kit/dialog.h"
#include "platform/kit/draw_list.h"
#include "platform/kit/gui.h"
#include "platform/kit/window.h"

namespace s3d {

struct FrameInput {
  bool quit = false;                    // the window's close button, Escape, SIGTERM
  std::array<bool, 256> keyDown{};      // by virtual-key code (0x02 right button, 0x70 F1, ...)
  std::array<bool, 256> keyWentDown{};  // went down since the previous poll, even if up again
  Point cursor;                         // client pixels
  int32 wheel = 0;                      // +1 per step towards the user
  Array<String> droppedPaths;           // in the order dropped; the kit drops them when not accepting
};

enum class GUIEventType : uint8 {
  ButtonPushed,     // released over the button after a press on it
  CheckBoxToggled,  // item flipped
  RadioPicked,      // item selected
  SliderMoved,      // value (the kit clamps it into the range)
  PanelMoved,       // pos (the user dragged the panel by its title; the kit keeps the title bar
                    // inside the window)
};

struct GUIEvent {
  uint32 panel = 0;  // GUIPanel::serial
  uint32 entry = 0;  // index into GUIPanel::entries (unused for PanelMoved)
  GUIEventType type = GUIEventType::ButtonPushed;
  uint32 item = 0;
  double value = 0.0;
  Point pos;
};

// A file that its associated program was asked to open and did not.
struct LaunchFailure {
  String path;
  String reason;  // English, for the terminal: "xdg-open ended with exit status 4", ...
  String missingPackage;  // the package to install when the launcher is not there ("xdg-utils")
};

// Live panels in creation order.
using GUIPanels = Array<std::shared_ptr<const GUIPanel>>;

class Backend {
 public:
  virtual ~Backend() = default;

  // Frame.
  virtual void present(const FrameDraw& frame, const GUIPanels& panels) = 0;
  virtual FrameInput pollEvents() = 0;
  virtual Array<GUIEvent> updateGui(const GUIPanels& panels, const FrameInput& input) = 0;
  // Laid-out size of a panel with its title bar, from LayoutRows and the panel's widgets;
  // may be called at any time, also before the first frame.
  virtual Size measurePanel(const GUIPanel& panel) = 0;
  // Height of a panel's title bar, by which the user drags it.
  virtual int32 panelTitleHeight() = 0;
  // Width in pixels of one line of text (no line break in it) drawn in that font.
  virtual double textWidth(const FontSpec& font, const String& line) = 0;

  // Window.
  virtual void setWindowTitle(const String& title) = 0;
  virtual void setWindowStyle(WindowType type) = 0;
  virtual bool resizeWindow(int32 width, int32 height) = 0;
  virtual void setMinimumWindowSize(Size size) = 0;
  virtual Size clientSize() const = 0;
  virtual void acceptDroppedFiles(bool accept) = 0;

  // Modal dialogs, run inside the frame; empty when cancelled or when no dialog can be shown.
  virtual Optional<String> openFileDialog(const Array<FileFilter>& filters, const String& defaultPath,
                                          const String& title) = 0;
  virtual Optional<String> saveFileDialog(const Array<FileFilter>& filters, const String& defaultPath,
                                          const String& title) = 0;
  virtual Optional<ColorF> colorDialog(const ColorF& initial) = 0;
  // Dialogs that could not be shown since the last call, oldest first.
  virtual Array<DialogFailure> takeDialogFailures() = 0;

  // Opens a file with its associated program (an argument vector, never a shell); false when
  // the launcher cannot start, which is then also one of the failures below.
  virtual bool launchFile(const String& path, const String& verb, const String& parameters) = 0;
  // Launches that failed since the last call, oldest first: those that could not start and
  // those whose launcher has ended with a failure since.
  virtual Array<LaunchFailure> takeLaunchFailures() = 0;
};

}  // namespace s3d
