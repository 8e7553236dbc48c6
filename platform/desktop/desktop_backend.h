// The desktop backend of the kit: SDL2 window and input, Dear ImGui panels and text, OpenGL
// 3.3 renderer, dialogs (vantrel-dialog), xdg-open.
//
// Supported:
//  [x] Backend::present: the 3D scene, the 2D overlay (texts, rectangles), the panels, what the
//      effects drew, then the swap and a 60 frames-per-second limit
//  [x] Backend::pollEvents: close button, Escape, SIGTERM (as SDL_QUIT), keys, mouse, wheel, drops;
//      mouse input over a panel is the GUI's
//  [x] Backend::updateGui / measurePanel: see gui_panels.h
//  [x] window title, style (fixed / resizable / frameless, re-centred), client size, the minimum
//      size (WM_NORMAL_HINTS)
//  [x] modal dialogs kept above the window; the frame waits while one is open, pumping SDL
//      events only; dialogs that could not be shown are told
//  [x] launching a file with xdg-open; a launcher that cannot start or ends with a failure is told
//  [ ] several windows, high-DPI scaling of the GUI
#pragma once

#include <memory>

#include "platform/desktop/dialogs.h"
#include "platform/desktop/fonts.h"
#include "platform/desktop/gui_panels.h"
#include "platform/desktop/input.h"
#include "platform/desktop/launch.h"
#include "platform/desktop/renderer.h"
#include "platform/desktop/window.h"
#include "platform/kit/backend.h"

namespace s3d::desktop {

class DesktopBackend final : public Backend {
 public:
  DesktopBackend() = default;
  ~DesktopBackend() override;
  DesktopBackend(const DesktopBackend&) = delete;
  DesktopBackend& operator=(const DesktopBackend&) = delete;

  // Window, GL context, ImGui, fonts and renderer, in that order; false when any is missing.
  bool init();
  // The reverse order; GL objects go before the context.
  void shutdown();

  void present(const FrameDraw& frame, const GUIPanels& panels) override;
  FrameInput pollEvents() override;
  Array<GUIEvent> updateGui(const GUIPanels& panels, const FrameInput& input) override;
  Size measurePanel(const GUIPanel& panel) override;
  int32 panelTitleHeight() override;
  double textWidth(const FontSpec& font, const String& line) override;

  void setWindowTitle(const String& title) override;
  void setWindowStyle(WindowType type) override;
  bool resizeWindow(int32 width, int32 height) override;
  void setMinimumWindowSize(Size size) override;
  Size clientSize() const override;
  void acceptDroppedFiles(bool accept) override;

  Optional<String> openFileDialog(const Array<FileFilter>& filters, const String& defaultPath,
                                  const String& title) override;
  Optional<String> saveFileDialog(const Array<FileFilter>& filters, const String& defaultPath,
                                  const String& title) override;
  Optional<ColorF> colorDialog(const ColorF& initial) override;
  Array<DialogFailure> takeDialogFailures() override;

  bool launchFile(const String& path, const String& verb, const String& parameters) override;
  Array<LaunchFailure> takeLaunchFailures() override;

 private:
  void fillOverlay(ImDrawList& list, const Array<OverlayDraw>& items);
  void renderOverlayAndPanels(const FrameDraw& frame);
  void endGuiFrameIfOpen();
  // While a dialog is open: keep the window answering the X server, handle nothing.
  void whileDialogOpen();
  Optional<String> runFileDialog(bool save, const Array<FileFilter>& filters, const String& defaultPath,
                                 const String& title);
  // Keeps the failure, if any; the keyboard goes back to the window (there may be no window
  // manager to do it).
  void afterDialog(const DialogRun& run);

  Window window_;
  Input input_;
  Renderer renderer_;
  Fonts fonts_;
  GuiPanels panels_;
  Launcher launcher_;
  Array<DialogFailure> dialogFailures_;
  std::unique_ptr<ImDrawList> overlay_;
  std::unique_ptr<ImDrawList> abovePanels_;
  bool imguiReady_ = false;
  bool guiFrameOpen_ = false;
  uint64 guiFrames_ = 0;
  bool initialised_ = false;
};

}  // namespace s3d::desktop
