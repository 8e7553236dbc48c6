// The headless backend: runs frames on a controllable clock with scripted input and records
// what each frame drew, for tests of the application's logic.
//
// Supports: every Backend operation. The clock starts at kStartMs and advances by the frame
// step (16 ms unless changed) at every poll; input, GUI interactions and dialog answers set
// by a test apply to the next System::Update. Panel sizes come from a simple per-widget
// metric (see measurePanel), the same on every machine.
#pragma once

#include <deque>

#include "platform/kit/backend.h"
#include "platform/kit/input.h"

namespace s3d {

class HeadlessBackend final : public Backend {
 public:
  static constexpr uint32 kStartMs = 100000;

  struct PresentedFrame {
    FrameDraw draw;
    Array<GUIPanel> shownPanels;  // copies, in creation order
  };

  enum class DialogKind : uint8 { Open, Save, Color };

  struct DialogCall {
    DialogKind kind = DialogKind::Open;
    Array<FileFilter> filters;
    String defaultPath;
    String title;
    ColorF initial;  // of a colour dialog
  };

  struct LaunchCall {
    String path, verb, parameters;
  };

  HeadlessBackend();  // installs its clock as the platform's
  ~HeadlessBackend() override;
  HeadlessBackend(const HeadlessBackend&) = delete;
  HeadlessBackend& operator=(const HeadlessBackend&) = delete;

  // Clock.
  uint32 now() const { return nowMs_; }
  void advance(uint32 ms) { nowMs_ += ms; }
  void setFrameStep(uint32 ms) { frameStepMs_ = ms; }

  // Input of the next poll. pressKey is down and went down for one poll only; holdKey lasts.
  void pressKey(Key key);
  void holdKey(Key key, bool down);
  void moveCursor(Point pos) { next_.cursor = pos; }
  void wheel(int32 steps) { next_.wheel += steps; }
  void dropFiles(const Array<String>& paths);
  void requestQuit() { next_.quit = true; }
  // The poll of frame n (counting from 1) and every later one report quit.
  void quitAtFrame(uint64 n) { quitAtPoll_ = n; }

  // GUI interactions of the next GUI update, on the first widget of that id and kind.
  void pushButton(const GUI& gui, const String& id);
  void tickCheckBox(const GUI& gui, const String& id, uint32 item = 0);
  void pickRadio(const GUI& gui, const String& id, uint32 item);
  void moveSlider(const GUI& gui, const String& id, double value);
  // The user drags the panel by its title bar to pos (top-left corner, client pixels).
  void dragPanel(const GUI& gui, Point pos);

  // Answers of the next dialogs, in order; a dialog without an answer is cancelled.
  void answerOpenDialog(Optional<String> path) { openAnswers_.push_back(std::move(path)); }
  void answerSaveDialog(Optional<String> path) { saveAnswers_.push_back(std::move(path)); }
  void answerColorDialog(Optional<ColorF> color) { colorAnswers_.push_back(color); }
  // Every later dialog cannot be shown, for this reason (none: dialogs show again).
  void failDialogs(Optional<DialogFailure> failure) { dialogFailure_ = std::move(failure); }
  // Every later launch fails to start with this reason (none: launches start again); a missing
  // package names the one that installs a launcher that is not there.
  void failLaunches(Optional<String> reason, String missingPackage = String()) {
    launchFailure_ = std::move(reason);
    launchMissingPackage_ = std::move(missingPackage);
  }

  // Records.
  const Array<PresentedFrame>& frames() const { return frames_; }
  // The frame presented last: what the application drew before the latest System::Update.
  const PresentedFrame& lastFrame() const;
  const Array<DialogCall>& dialogCalls() const { return dialogCalls_; }
  const Array<LaunchCall>& launches() const { return launches_; }
  const String& windowTitle() const { return title_; }
  WindowType windowStyle() const { return style_; }
  Size minimumWindowSize() const { return minimumSize_; }
  bool acceptingDrops() const { return acceptingDrops_; }

  // Backend.
  void present(const FrameDraw& frame, const GUIPanels& panels) override;
  FrameInput pollEvents() override;
  Array<GUIEvent> updateGui(const GUIPanels& panels, const FrameInput& input) override;
  // Title bar 24; rows 24 high (a horizontal line 8, a widget with n items 24 n), 4 apart;
  // widths 8 per code unit of a label plus 8 for texts, 16 for buttons, 24 per check or radio
  // item, sliders 120; 8 of padding around.
  Size measurePanel(const GUIPanel& panel) override;
  int32 panelTitleHeight() override;
  // Half the font's size per code unit.
  double textWidth(const FontSpec& font, const String& line) override { return font.size * 0.5 * static_cast<double>(line.size()); }
  void setWindowTitle(const String& title) override { title_ = title; }
  void setWindowStyle(WindowType type) override { style_ = type; }
  // Also what a user's resize does: the minimum size is the window manager's to keep.
  bool resizeWindow(int32 width, int32 height) override;
  void setMinimumWindowSize(Size size) override { minimumSize_ = size; }
  Size clientSize() const override { return clientSize_; }
  void acceptDroppedFiles(bool accept) override { acceptingDrops_ = accept; }
  Optional<String> openFileDialog(const Array<FileFilter>& filters, const String& defaultPath,
                                  const String& title) override;
  Optional<String> saveFileDialog(const Array<FileFilter>& filters, const String& defaultPath,
                                  const String& title) override;
  Optional<ColorF> colorDialog(const ColorF& initial) override;
  Array<DialogFailure> takeDialogFailures() override;
  bool launchFile(const String& path, const String& verb, const String& parameters) override;
  Array<LaunchFailure> takeLaunchFailures() override;

 private:
  // Records the scripted dialog failure, if any: true when the dialog is not shown.
  bool failedDialog();
  struct ScriptedWidget {
    std::weak_ptr<GUIPanel> panel;
    String id;
    GUIEventType type = GUIEventType::ButtonPushed;
    uint32 item = 0;
    double value = 0.0;
    Point pos;
  };

  void script(const GUI& gui, const String& id, GUIEventType type, uint32 item, double value);

  uint32 nowMs_ = kStartMs;
  uint32 frameStepMs_ = 16;
  uint64 polls_ = 0;
  Optional<uint64> quitAtPoll_;
  FrameInput next_;
  std::array<bool, 256> held_{};
  Array<ScriptedWidget> scripted_;
  std::deque<Optional<String>> openAnswers_, saveAnswers_;
  std::deque<Optional<ColorF>> colorAnswers_;
  Array<PresentedFrame> frames_;
  Array<DialogCall> dialogCalls_;
  Array<LaunchCall> launches_;
  Optional<DialogFailure> dialogFailure_;
  Array<DialogFailure> dialogFailures_;
  Optional<String> launchFailure_;
  String launchMissingPackage_;
  Array<LaunchFailure> launchFailures_;
  String title_;
  WindowType style_ = WindowType::Frame;
  bool acceptingDrops_ = false;
  Size clientSize_{640, 480};
  Size minimumSize_{0, 0};
  PresentedFrame nothing_;
};

}  // namespace s3d
