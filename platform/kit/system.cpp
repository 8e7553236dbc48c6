/*
 * Owns the one installed kit state and drives each frame. Update presents the queued draws, counts
 * the frame, polls input, lets the backend update the live panels and applies the events it
 * returns. Panels are held weakly and found by serial, so a panel goes once its last GUI handle
 * does. Without a backend each call does nothing or reports defaults.
 */
#include "platform/kit/system.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/kit/kit_state.h"

namespace s3d {
namespace detail {
namespace {

// the one installed kit; RunApplication and BackendScope replace it
std::unique_ptr<KitState> gInstalled;

std::unique_ptr<KitState>& Installed() { return gInstalled; }

void CountFrame(KitState& kit) {
  ++kit.frameCount;
  const uint32 now = Time::GetMillisec();
  if (!kit.fpsSecondStartMs) kit.fpsSecondStartMs = now;
  ++kit.framesThisSecond;
  // The unsigned subtraction stays correct across a wrap of the millisecond counter. For example,
  // a start of 100 and a now of 1150 give 1050, so the frames since 100, this one included, become
  // the rate.
  if (static_cast<uint32>(now - *kit.fpsSecondStartMs) >= 1000) {
    kit.currentFps = kit.framesThisSecond;
    kit.framesThisSecond = 0;
    kit.fpsSecondStartMs = now;
  }
}

// This runs before each frame's events, so pushed and hasChanged last for exactly one frame.
void ClearFrameFlags(GUIPanel& panel) {
  for (GUIEntry& entry : panel.entries) {
    std::visit(
        [](auto& w) {
          using T = std::decay_t<decltype(w)>;
          if constexpr (std::is_same_v<T, GUIButton>) w.pushed = false;
          if constexpr (std::is_same_v<T, GUISlider> || std::is_same_v<T, GUICheckBox> ||
                        std::is_same_v<T, GUIRadioButton>)
            w.hasChanged = false;
        },
        entry.widget);
  }
}

void ApplyEvent(Backend* backend, GUIPanel& panel, const GUIEvent& event) {
  // Moves apply even to hidden or inactive panels, and without a backend the position is used
  // unclamped.
  if (event.type == GUIEventType::PanelMoved) {
    panel.pos = event.pos;
    if (backend)
      panel.pos = KeepTitleBarInside(event.pos, backend->measurePanel(panel), backend->panelTitleHeight(),
                                     backend->clientSize());
    panel.dragged = true;
    return;
  }
  // An entry index past the end is ignored.
  if (!panel.shown || !panel.active || event.entry >= panel.entries.size()) return;
  GUIWidget& widget = panel.entries[event.entry].widget;
  switch (event.type) {
    case GUIEventType::ButtonPushed:
      if (auto* b = std::get_if<GUIButton>(&widget); b && b->enabled) b->pushed = true;
      break;
    case GUIEventType::CheckBoxToggled:
      if (auto* c = std::get_if<GUICheckBox>(&widget); c && c->enabled && event.item < c->items.size()) {
        // checkedItems may be shorter than items; padding it with false keeps the index in range
        // and matches what checked() reports.
        c->checkedItems.resize(c->items.size(), false);
        c->checkedItems[event.item] = !c->checkedItems[event.item];
        c->hasChanged = true;
      }
      break;
    case GUIEventType::RadioPicked:
      // Re-picking the item that is already checked sets no hasChanged.
      if (auto* r = std::get_if<GUIRadioButton>(&widget);
          r && r->enabled && event.item < r->items.size() && r->checkedItem != event.item) {
        r->checkedItem = event.item;
        r->hasChanged = true;
      }
      break;
    case GUIEventType::SliderMoved:
      if (auto* s = std::get_if<GUISlider>(&widget); s && s->enabled) {
        // Ordering the bounds keeps std::clamp valid when min exceeds max: min 10, max 0 and value
        // 12 give 10.
        const double v = std::clamp(event.value, std::min(s->min, s->max), std::max(s->min, s->max));
        if (v != s->value) {
          s->value = v;
          s->hasChanged = true;
        }
      }
      break;
    case GUIEventType::PanelMoved:
      break;
  }
}

}  // namespace

KitState& Kit() {
  auto& state = Installed();
  if (!state) state = std::make_unique<KitState>();
  return *state;
}

void InstallKit(Backend* backend) {
  // Each install starts empty, so the panels, fonts, drops and counters of any earlier
  // installation are gone.
  Installed() = std::make_unique<KitState>();
  Installed()->backend = backend;
}

void UninstallKit() { Installed().reset(); }

Array<OverlayDraw>& OverlayTarget(KitState& kit) {
  return kit.drawingEffects ? kit.frame.abovePanels : kit.frame.overlay;
}

GUIPanels LivePanels(KitState& kit) {
  GUIPanels live;
  // Expired panels leave the registry here, and the registration order is kept.
  std::erase_if(kit.panels, [](const std::weak_ptr<GUIPanel>& p) { return p.expired(); });
  for (const auto& weak : kit.panels) {
    if (auto panel = weak.lock()) live.push_back(std::move(panel));
  }
  return live;
}

void ApplyGuiEvents(KitState& kit, const Array<GUIEvent>& events) {
  for (const auto& weak : kit.panels) {
    if (auto panel = weak.lock()) ClearFrameFlags(*panel);
  }
  for (const GUIEvent& event : events) {
    for (const auto& weak : kit.panels) {
      auto panel = weak.lock();
      // Events that name no live panel are ignored.
      if (panel && panel->serial == event.panel) ApplyEvent(kit.backend, *panel, event);
    }
  }
}

}  // namespace detail

void RunApplication(Backend& backend, void (*main)()) {
  BackendScope scope(backend);
  main();
}

BackendScope::BackendScope(Backend& backend) { detail::InstallKit(&backend); }
BackendScope::~BackendScope() { detail::UninstallKit(); }

namespace System {

void Present() {
  detail::KitState& kit = detail::Kit();
  // Only the per-frame lists are emptied, with a backend or without one; scene state such as the
  // background stays.
  if (kit.backend) kit.backend->present(kit.frame, detail::LivePanels(kit));
  kit.frame.meshes.clear();
  kit.frame.lines.clear();
  kit.frame.overlay.clear();
  kit.frame.abovePanels.clear();
}

bool Update() {
  detail::KitState& kit = detail::Kit();
  // Draws queued since the last Update are shown before this frame's input is read.
  Present();
  detail::CountFrame(kit);
  kit.input = kit.backend ? kit.backend->pollEvents() : FrameInput{};
  // Paths dropped while drops are off are discarded.
  if (kit.acceptingDrops) {
    for (String& path : kit.input.droppedPaths) kit.droppedPaths.push_back(std::move(path));
  }
  kit.input.droppedPaths.clear();
  // Events are applied only after every panel's flags have been cleared.
  const Array<GUIEvent> events =
      kit.backend ? kit.backend->updateGui(detail::LivePanels(kit), kit.input) : Array<GUIEvent>{};
  detail::ApplyGuiEvents(kit, events);
  return !kit.input.quit;
}

uint64 FrameCount() { return detail::Kit().frameCount; }

bool LaunchFile(const String& path, const String& verb, const String& parameters) {
  detail::KitState& kit = detail::Kit();
  // False without a backend.
  return kit.backend && kit.backend->launchFile(path, verb, parameters);
}

Array<LaunchFailure> TakeLaunchFailures() {
  detail::KitState& kit = detail::Kit();
  return kit.backend ? kit.backend->takeLaunchFailures() : Array<LaunchFailure>{};
}

}  // namespace System

int32 CurrentFPS() { return detail::Kit().currentFps; }

}  // namespace s3d
