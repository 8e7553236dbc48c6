// The main scene: input, the load, clear and export actions, and the 3D preview.
#pragma once

#include "app/scene_base.h"
#include "platform/kit/graphics3d.h"
#include "convert/load_model.h"

namespace vantrel {

class MainScene : public SceneBase {
 public:
  void init() override;
  void update() override;
  void draw() const override;

  void clearModels();
  // Replaces the held model by the one converted from path; a popup tells the outcome (naming
  // the file when nameTheFile: one of several dropped together), one more popup each tells
  // what the conversion left out, and one whether the model is beyond what a PMD file holds.
  void loadModel(const String& path, bool nameTheFile = false);
  // Converts the shown model's file again with the panels' options. When that fails the shown
  // model stays, the failure is posted and the panels go back to the options it was loaded with.
  void reloadModel();
  // True when the held model was written to the path chosen in the save dialog. Popups tell
  // the outcome: a refusal with its reason before the dialog, nothing for a cancelled one.
  bool exportPmd();

 private:
  // Converts path with options and, when that works, shows it in place of the held model;
  // false, with the failure posted and the held model kept, when it does not.
  bool showModel(const String& path, const LoadOptions& options, bool nameTheFile);
  // Presents one frame of the scene as it stands with 「読み込み中…」 and the file's name.
  void presentLoadingFrame(const String& path) const;
};

// "0.50" for (0, "50"): the whole part, a point and the two-digit remainder.
String makeAmbientText(s3d::int32 whole, const String& twoDigits);

}  // namespace vantrel
