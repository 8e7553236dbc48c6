#include "app/main_scene.h"

#include <cstdio>
#include <new>

#include "app/message.h"
#include "platform/kit/dialog.h"
#include "pmd/export.h"

namespace vantrel {
namespace {

constexpr double kScales[] = {1.0, 0.125, 0.1};

// the reason stays readable together with the fixed text: on the line right under it
void postFailure(Data& data, const Notice& reason) { postMessage(data, u"失敗しました\n" + reason.japanese); }

void postWarnings(Data& data, const Array<Notice>& warnings) {
  // a warning without a Japanese text is not the user's concern (an absent side file)
  for (const Notice& warning : warnings)
    if (!warning.japanese.empty()) postMessage(data, warning.japanese);
}

}  // namespace

LoadOptions readLoadOptions(Array<s3d::GUI>& guis) {
  LoadOptions options;
  options.doubleSided = guis[kInputPanel].checkBox(u"cb_dblface").checked(0);
  const uint32 scaleItem = guis[kMainPanel].radioButton(u"rb_deci").checkedItem.value_or(1);
  options.scale = kScales[std::min<size_t>(scaleItem, std::size(kScales) - 1)];
  options.cutting = static_cast<s3d::int32>(guis[kInputPanel].radioButton(u"rb_cutting").checkedItem.value_or(2));
  return options;
}

bool loadOptionsChanged(Array<s3d::GUI>& guis) {
  return guis[kMainPanel].radioButton(u"rb_deci").hasChanged || guis[kInputPanel].radioButton(u"rb_cutting").hasChanged ||
         guis[kInputPanel].checkBox(u"cb_dblface").hasChanged;
}

s3d::Light lightFromMqo(const MqoLight& light) {
  s3d::Light result;
  result.diffuse = ColorF(light.color.r, light.color.g, light.color.b, 1.0);
  result.position = {0, 0, 0};
  result.direction = {light.dir.x, light.dir.y, -light.dir.z};
  result.range = 0.0;
  result.attenuation = 0.0;
  result.spot = 0.0;
  result.type = s3d::LightType::Directional;
  return result;
}

void MainScene::clearModels() {
  data->models.clear();
  data->previews.clear();
  data->setMakeEnabled(false);
}

void MainScene::loadModel(const String& path) {
  clearModels();
  ConvertedModel model;
  MqoDocument document;
  const LoadResult loaded = loadConvertedModel(path, readLoadOptions(data->guis), model, document);
  switch (loaded.status) {
    case LoadStatus::cannotOpen: postMessage(*data, u"オープンに失敗しました"); return;
    case LoadStatus::notMqoDocument: postMessage(*data, u"ロードに失敗しました"); return;
    case LoadStatus::outOfMemory: postFailure(*data, loaded.reason); return;
    case LoadStatus::loaded: break;
  }
  try {
    PreviewModel preview = model.buildPreview();
    preview.modelIndex = static_cast<uint32>(data->models.size());
    data->models.push_back(model);
    data->previews.push_back(preview);
  } catch (const std::bad_alloc&) {
    clearModels();
    postFailure(*data, notEnoughMemory(u"load " + path));
    return;
  }
  postMessage(*data, u"表示しました");
  postWarnings(*data, loaded.warnings);
  for (const MqoLight& light : document.scene.dirlights) s3d::SetLight(0, lightFromMqo(light));
  data->setMakeEnabled(true);
}

bool MainScene::exportPmd() {
  if (data->models.empty()) {
    postMessage(*data, u"失敗しました");
    return false;
  }
  s3d::GUI& outputPanel = data->guis[kOutputPanel];
  const ExportOptions options{outputPanel.checkBox(u"cb_settings").checked(0),
                              outputPanel.checkBox(u"cb_comment").checked(0)};
  const PreparedExport prepared = prepareExport(data->models.front(), options);
  // asking for a file name that cannot be written would only waste the user's time
  if (const Optional<Notice> refusal = exportRefusal(prepared)) {
    std::fprintf(stderr, "vantrel: %s\n", refusal->english.toUTF8().c_str());
    postFailure(*data, *refusal);
    return false;
  }
  const auto path = s3d::SaveFileDialog({{u"pmdファイル(*.pmd)", u"*.pmd"}}, u"", u"名前をつけて保存");
  if (!path) return false;  // the user changed their mind: nothing to tell
  const PmdWriteResult result = writePmdFile(prepared, *path);
  if (!result.written) {
    postFailure(*data, result.reason);
    return false;
  }
  postMessage(*data, u"出力しました");
  postWarnings(*data, result.warnings);
  return true;
}

}  // namespace vantrel
