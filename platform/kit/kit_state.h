// The kit's retained state behind the free functions; internal to vantrel_kit.
#pragma once

#include <memory>
#include <unordered_map>

#include "platform/kit/backend.h"
#include "platform/kit/font.h"

namespace s3d::detail {

struct KitState {
  Backend* backend = nullptr;
  FrameDraw frame;  // scene state is kept across frames, the draw lists are per frame
  bool drawingEffects = false;  // 2D draws go above the panels while set
  RasterizerState deferredRasterizer = RasterizerState::SolidCullBack();
  RasterizerState forwardRasterizer = RasterizerState::SolidCullBack();
  FrameInput input;
  Array<std::weak_ptr<GUIPanel>> panels;
  uint32 nextPanelSerial = 1;
  std::unordered_map<String, Font> fonts;
  bool acceptingDrops = false;
  Array<String> droppedPaths;
  uint64 frameCount = 0;
  int32 currentFps = 0;
  int32 framesThisSecond = 0;
  Optional<uint32> fpsSecondStartMs;
};

// The installed state; a backend-less one is made on first use outside RunApplication.
KitState& Kit();
void InstallKit(Backend* backend);
void UninstallKit();

// Where a 2D draw queued now goes: the overlay, or above the panels while effects draw.
Array<OverlayDraw>& OverlayTarget(KitState& kit);
GUIPanels LivePanels(KitState& kit);
void ApplyGuiEvents(KitState& kit, const Array<GUIEvent>& events);

}  // namespace s3d::detail
