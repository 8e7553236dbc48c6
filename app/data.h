// The state the scenes share: panels, the held model and its preview, camera and popups.
#pragma once

#include <array>

#include "app/preview_model.h"
#include "convert/converted_model.h"
#include "platform/kit/effect.h"
#include "platform/kit/gui.h"
#include "convert/load_model.h"

namespace vantrel {

// Indices into Data::guis.
inline constexpr size_t kMainPanel = 0;
inline constexpr size_t kInputPanel = 1;
inline constexpr size_t kPreviewPanel = 2;
inline constexpr size_t kOutputPanel = 3;
inline constexpr size_t kPanelCount = 4;

inline constexpr Vec3 kStartCameraAngles{0.2617993877991494, -1.3089969389957472, 0.0};  // 15°, -75°

struct Data {
  Array<s3d::GUI> guis;  // main, input, preview, output
  Array<ConvertedModel> models;   // 0 or 1
  Array<PreviewModel> previews;   // present exactly when models has its entry
  double rotationAngle = 0.0;     // radians, only grows
  std::array<bool, kPanelCount> panelVisible{};
  s3d::Effect messages;
  Optional<s3d::Point> dragStart;  // client pixels where the current right-button drag began
  Vec3 dragBaseAngles = kStartCameraAngles;
  Vec3 cameraAngles = kStartCameraAngles;  // x pitch, y yaw
  double cameraDistance = 50.0;
  s3d::Size panelsPlacedFor;  // the client size the panels were last placed for
  LoadOptions shownOptions;   // what the held model was converted with

  // Writes the enabled flag of "bt_make" on the main panel; guis must hold it.
  void setMakeEnabled(bool enabled);
};

}  // namespace vantrel
