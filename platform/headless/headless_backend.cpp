/*
 * Implements the Backend interface for tests on a clock of its own. pollEvents advances the clock
 * and hands out the input gathered in next_, merged with the keys held by holdKey. updateGui turns
 * the interactions scripted since the last update into GUI events on the panels still shown to it.
 * present copies each frame's draw and shown panels into frames_, which lastFrame reads. Dialogs
 * take queued answers and launches are recorded, either one failing while a scripted failure is
 * set. Panel sizes come from a fixed pixel metric.
 */
#include "platform/headless/headless_backend.h"

#include <algorithm>

#include "platform/clock.h"

namespace s3d {
namespace {

// Pixel metric: kUnit is the width of one code unit of a label and the step of padding.
constexpr int32 kUnit = 8;
constexpr int32 kRowHeight = 24;
constexpr int32 kRowGap = 4;
constexpr int32 kTitleHeight = 24;

int32 LabelWidth(const String& text) { return kUnit * static_cast<int32>(text.size()); }

// Widest item: 3 units (24) for the box plus its label, so items "ab" and "abcd" give max(24 + 16,
// 24 + 32) = 56, and no items give 0.
int32 ItemsWidth(const Array<String>& items) {
  int32 width = 0;
  for (const String& item : items) width = std::max(width, 3 * kUnit + LabelWidth(item));
  return width;
}

// A check box or radio group is one row per item but at least one row when it has none, so three
// items are 72 high; any kind not listed measures 0 by 0.
Size WidgetSize(const GUIWidget& widget) {
  return std::visit(
      [](const auto& w) -> Size {
        using T = std::decay_t<decltype(w)>;
        if constexpr (std::is_same_v<T, GUIText>) return {LabelWidth(w.text) + kUnit, kRowHeight};
        if constexpr (std::is_same_v<T, GUIButton>) return {LabelWidth(w.label) + 2 * kUnit, kRowHeight};
        if constexpr (std::is_same_v<T, GUISlider>) return {120, kRowHeight};
        if constexpr (std::is_same_v<T, GUICheckBox> || std::is_same_v<T, GUIRadioButton>)
          return {ItemsWidth(w.items), kRowHeight * static_cast<int32>(std::max<size_t>(1, w.items.size()))};
        if constexpr (std::is_same_v<T, GUIHorizontalLine>) return {0, kUnit};
        return {0, 0};
      },
      widget);
}

template <class T>
bool HasKind(const GUIWidget& widget) {
  return std::holds_alternative<T>(widget);
}

// Whether a scripted event type can land on this widget; PanelMoved targets the panel itself,
// never an entry.
bool FitsEvent(const GUIWidget& widget, GUIEventType type) {
  switch (type) {
    case GUIEventType::ButtonPushed: return HasKind<GUIButton>(widget);
    case GUIEventType::CheckBoxToggled: return HasKind<GUICheckBox>(widget);
    case GUIEventType::RadioPicked: return HasKind<GUIRadioButton>(widget);
    case GUIEventType::SliderMoved: return HasKind<GUISlider>(widget);
    case GUIEventType::PanelMoved: return false;
  }
  return false;
}

// a dialog without a scripted answer is cancelled
template <class T>
Optional<T> NextAnswer(std::deque<Optional<T>>& answers) {
  // An empty queue cancels the dialog, and so does a queued none.
  if (answers.empty()) return none;
  Optional<T> answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

}  // namespace

HeadlessBackend::HeadlessBackend() {
  // The source captures this, so the destructor must clear it before the backend is gone.
  Time::SetMillisecSource([this] { return nowMs_; });
}

HeadlessBackend::~HeadlessBackend() { Time::SetMillisecSource(nullptr); }

void HeadlessBackend::pressKey(Key key) {
  // Both flags go into next_, which pollEvents hands out and then resets, so the press lasts one
  // poll.
  next_.keyWentDown[key.code] = true;
  next_.keyDown[key.code] = true;
}

void HeadlessBackend::holdKey(Key key, bool down) {
  // Only a change from up to down reports went down; holding an already held key again does not.
  // held_ is indexed by key.code, 256 entries.
  if (down && !held_[key.code]) next_.keyWentDown[key.code] = true;
  held_[key.code] = down;
}

void HeadlessBackend::dropFiles(const Array<String>& paths) {
  next_.droppedPaths.insert(next_.droppedPaths.end(), paths.begin(), paths.end());
}

void HeadlessBackend::script(const GUI& gui, const String& id, GUIEventType type, uint32 item, double value) {
  // The panel is held weakly and matched against the live panels only at the next updateGui.
  scripted_.push_back(ScriptedWidget{gui.panel(), id, type, item, value, {}});
}

void HeadlessBackend::pushButton(const GUI& gui, const String& id) {
  script(gui, id, GUIEventType::ButtonPushed, 0, 0.0);
}

void HeadlessBackend::tickCheckBox(const GUI& gui, const String& id, uint32 item) {
  script(gui, id, GUIEventType::CheckBoxToggled, item, 0.0);
}

void HeadlessBackend::pickRadio(const GUI& gui, const String& id, uint32 item) {
  script(gui, id, GUIEventType::RadioPicked, item, 0.0);
}

void HeadlessBackend::dragPanel(const GUI& gui, Point pos) {
  scripted_.push_back(ScriptedWidget{gui.panel(), u"", GUIEventType::PanelMoved, 0, 0.0, pos});
}

void HeadlessBackend::moveSlider(const GUI& gui, const String& id, double value) {
  script(gui, id, GUIEventType::SliderMoved, 0, value);
}

const HeadlessBackend::PresentedFrame& HeadlessBackend::lastFrame() const {
  // nothing_ is a default frame, so a reference can be returned before any present.
  return frames_.empty() ? nothing_ : frames_.back();
}

void HeadlessBackend::present(const FrameDraw& frame, const GUIPanels& panels) {
  PresentedFrame presented{frame, {}};
  for (const auto& panel : panels) {
    // Copies, so later changes to a panel leave recorded frames as they were.
    if (panel->shown) presented.shownPanels.push_back(*panel);
  }
  frames_.push_back(std::move(presented));
}

FrameInput HeadlessBackend::pollEvents() {
  // The clock moves before the input is built: the first poll reads kStartMs + 16.
  nowMs_ += frameStepMs_;
  ++polls_;
  FrameInput input = std::move(next_);
  // polls_ counts from 1, so quitAtFrame(3) makes the third and every later poll report quit.
  if (quitAtPoll_ && polls_ >= *quitAtPoll_) input.quit = true;
  next_ = FrameInput{};
  for (size_t code = 0; code < held_.size(); ++code) input.keyDown[code] = input.keyDown[code] || held_[code];
  // The cursor carries over to the next poll; everything else in next_ starts empty.
  next_.cursor = input.cursor;
  return input;
}

Array<GUIEvent> HeadlessBackend::updateGui(const GUIPanels& panels, const FrameInput& /*input*/) {
  Array<GUIEvent> events;
  for (const ScriptedWidget& s : scripted_) {
    const auto target = s.panel.lock();
    // An interaction on a panel that is gone or not passed in is dropped, not kept for a later
    // update.
    if (!target || std::find(panels.begin(), panels.end(), target) == panels.end()) continue;
    if (s.type == GUIEventType::PanelMoved) {
      // A drag is reported only for a shown panel, with the position as given.
      if (target->shown) events.push_back(GUIEvent{target->serial, 0, s.type, 0, 0.0, s.pos});
      continue;
    }
    const auto& entries = target->entries;
    for (size_t i = 0; i < entries.size(); ++i) {
      // The first entry with that id whose kind fits the event; its index becomes the event's
      // widget index, and later duplicates are never reached.
      if (entries[i].id == s.id && FitsEvent(entries[i].widget, s.type)) {
        events.push_back(GUIEvent{target->serial, static_cast<uint32>(i), s.type, s.item, s.value, {}});
        break;
      }
    }
  }
  // Every scripted interaction is consumed by one update, matched or not.
  scripted_.clear();
  return events;
}

Size HeadlessBackend::measurePanel(const GUIPanel& panel) {
  int32 width = 0;
  int32 height = kTitleHeight;
  // Example: title "", one row holding button "OK" (16 + 16 = 32 wide, 24 high) gives width 32 + 4
  // = 36 and height 24 + 24 + 4 = 52, so the panel is max(36, 16) + 16 = 52 by 52 + 8 = 60.
  for (const Array<size_t>& row : LayoutRows(panel)) {
    int32 rowWidth = 0;
    int32 rowHeight = 0;
    for (size_t i : row) {
      const Size size = WidgetSize(panel.entries[i].widget);
      rowWidth += size.x + kRowGap;
      rowHeight = std::max(rowHeight, size.y);
    }
    width = std::max(width, rowWidth);
    height += rowHeight + kRowGap;
  }
  return {std::max(width, LabelWidth(panel.title) + 2 * kUnit) + 2 * kUnit, height + kUnit};
}

int32 HeadlessBackend::panelTitleHeight() { return kTitleHeight; }

bool HeadlessBackend::resizeWindow(int32 width, int32 height) {
  // A size not above zero is refused and leaves clientSize_ as it was; the minimum size is not
  // checked here.
  if (width <= 0 || height <= 0) return false;
  clientSize_ = {width, height};
  return true;
}

Optional<String> HeadlessBackend::openFileDialog(const Array<FileFilter>& filters, const String& defaultPath,
                                                 const String& title) {
  // The call is recorded whether the dialog then fails, is answered or is cancelled.
  dialogCalls_.push_back(DialogCall{DialogKind::Open, filters, defaultPath, title, {}});
  if (failedDialog()) return none;
  return NextAnswer(openAnswers_);
}

Optional<String> HeadlessBackend::saveFileDialog(const Array<FileFilter>& filters, const String& defaultPath,
                                                 const String& title) {
  dialogCalls_.push_back(DialogCall{DialogKind::Save, filters, defaultPath, title, {}});
  if (failedDialog()) return none;
  return NextAnswer(saveAnswers_);
}

Optional<ColorF> HeadlessBackend::colorDialog(const ColorF& initial) {
  dialogCalls_.push_back(DialogCall{DialogKind::Color, {}, u"", u"", initial});
  if (failedDialog()) return none;
  return NextAnswer(colorAnswers_);
}

bool HeadlessBackend::failedDialog() {
  // The failure stays for every later dialog until failDialogs(none); each failing call records it
  // once more.
  if (!dialogFailure_) return false;
  dialogFailures_.push_back(*dialogFailure_);
  return true;
}

Array<DialogFailure> HeadlessBackend::takeDialogFailures() {
  Array<DialogFailure> taken;
  // The swap empties the record, so each failure is taken once.
  taken.swap(dialogFailures_);
  return taken;
}

bool HeadlessBackend::launchFile(const String& path, const String& verb, const String& parameters) {
  launches_.push_back(LaunchCall{path, verb, parameters});
  // The launch is recorded before the scripted failure is applied.
  if (!launchFailure_) return true;
  launchFailures_.push_back({path, *launchFailure_, launchMissingPackage_});
  return false;
}

Array<LaunchFailure> HeadlessBackend::takeLaunchFailures() {
  Array<LaunchFailure> taken;
  taken.swap(launchFailures_);
  return taken;
}

}  // namespace s3d
