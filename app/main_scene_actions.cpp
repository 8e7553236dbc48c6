#include "app/main_scene.h"
#include "app/main_scene_actions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "app/message.h"
#include "platform/file_system.h"
#include "platform/kit/dialog.h"
#include "platform/kit/system.h"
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

// The first line of text with the name of the file it is about: of several files dropped
// together, each popup says which one it means.
String aboutFile(const String& text, const String& path) {
  const String name = u" (" + s3d::FileSystem::FileName(path) + u")";
  const size_t lineEnd = std::u16string_view(text).find(u'\n');
  if (lineEnd == std::u16string_view::npos) return text + name;
  return String(std::u16string_view(text).substr(0, lineEnd)) + name + String(std::u16string_view(text).substr(lineEnd));
}

// 「オープンに失敗しました」 or 「ロードに失敗しました」, the reason and the file's name under it; the
// English line goes to the terminal as vantrel-convert prints it.
void postLoadFailure(Data& data, const LoadResult& loaded, const String& path) {
  std::fprintf(stderr, "vantrel: %s\n", loaded.reason.english.toUTF8().c_str());
  const String headline = loaded.status == LoadStatus::cannotOpen ? u"オープンに失敗しました" : u"ロードに失敗しました";
  postMessage(data, headline + u"\n" + aboutFile(loaded.reason.japanese, path));
}

void postOutOfMemory(Data& data, const String& path) {
  LoadResult failed;
  failed.status = LoadStatus::outOfMemory;
  failed.reason = notEnoughMemory(u"load " + path);
  postLoadFailure(data, failed, path);
}

// What a load made, before it is shown.
struct Loaded {
  ConvertedModel model;
  PreviewModel preview;
  Array<MqoLight> lights;
  Array<Notice> warnings;
  Optional<Notice> beyondPmdLimit;  // shown, but an export would be refused
};

// Converts path with options; nothing shown changes. Empty, with the failure posted, when the
// file cannot be opened, read or held.
Optional<Loaded> loadForShowing(Data& data, const String& path, const LoadOptions& options) {
  try {
    Loaded made;
    MqoDocument document;
    LoadResult loaded = loadConvertedModel(path, options, made.model, document);
    if (loaded.status != LoadStatus::loaded) {
      postLoadFailure(data, loaded, path);
      return s3d::none;
    }
    made.preview = buildPreview(made.model);
    made.lights = std::move(document.scene.dirlights);
    made.warnings = std::move(loaded.warnings);
    made.beyondPmdLimit = modelLimitRefusal(made.model);
    return made;
  } catch (const std::bad_alloc&) {
    postOutOfMemory(data, path);
    return s3d::none;
  }
}

// One frame's notice, in the middle of the window above the panels, drawn as a popup fully shown.
class LoadingNotice : public s3d::IEffect {
 public:
  explicit LoadingNotice(const String& path) : text_(u"読み込み中…\n" + s3d::FileSystem::FileName(path)) {}
  bool update(double) override {
    drawPopupText(text_, std::floor(s3d::WindowHeight() / 2.0) - kPopupLineHeight, 1.0);
    return false;
  }

 private:
  String text_;
};

// The panels' choices that give options.
void showLoadOptions(Array<s3d::GUI>& guis, const LoadOptions& options) {
  const auto scale = std::find(std::begin(kScales), std::end(kScales), options.scale);
  if (scale != std::end(kScales))
    guis[kMainPanel].radioButton(u"rb_deci").checkedItem = static_cast<uint32>(scale - std::begin(kScales));
  guis[kInputPanel].radioButton(u"rb_cutting").checkedItem = static_cast<uint32>(options.cutting);
  s3d::GUICheckBox& doubleSided = guis[kInputPanel].checkBox(u"cb_dblface");
  doubleSided.checkedItems.resize(std::max<size_t>(doubleSided.items.size(), 1), false);
  doubleSided.checkedItems[0] = options.doubleSided;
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

void MainScene::loadModel(const String& path, bool nameTheFile) {
  clearModels();
  showModel(path, readLoadOptions(data->guis), nameTheFile);
}

void MainScene::reloadModel() {
  if (data->models.empty()) return;
  const String path = data->models.front().path;
  // what is shown and exported must keep following the panels: a failed reload puts them back
  if (!showModel(path, readLoadOptions(data->guis), false)) showLoadOptions(data->guis, data->shownOptions);
}

void MainScene::presentLoadingFrame(const String& path) const {
  draw();
  s3d::Effect notice;
  notice.add(std::make_unique<LoadingNotice>(path));
  data->messages.update();
  notice.update();
  s3d::System::Present();
}

bool MainScene::showModel(const String& path, const LoadOptions& options, bool nameTheFile) {
  // a texture of many megapixels takes seconds: the window must not look frozen meanwhile
  presentLoadingFrame(path);
  Optional<Loaded> loaded = loadForShowing(*data, path, options);
  if (!loaded) return false;
  clearModels();
  try {
    loaded->preview.modelIndex = static_cast<uint32>(data->models.size());
    data->models.push_back(std::move(loaded->model));
    data->previews.push_back(std::move(loaded->preview));
  } catch (const std::bad_alloc&) {
    clearModels();
    postOutOfMemory(*data, path);
    return false;
  }
  data->shownOptions = options;
  postMessage(*data, nameTheFile ? aboutFile(u"表示しました", path) : String(u"表示しました"));
  if (loaded->beyondPmdLimit)
    postMessage(*data, aboutFile(u"表示しましたが、PMDには書き出せません\n" + loaded->beyondPmdLimit->japanese, path));
  for (Notice& warning : loaded->warnings)
    if (!warning.japanese.empty()) warning.japanese = aboutFile(warning.japanese, path);
  postWarnings(*data, loaded->warnings);
  for (const MqoLight& light : loaded->lights) s3d::SetLight(0, lightFromMqo(light));
  data->setMakeEnabled(true);
  return true;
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
    std::fprintf(stderr, "vantrel: %s\n", result.reason.english.toUTF8().c_str());
    postFailure(*data, result.reason);
    return false;
  }
  postMessage(*data, u"出力しました");
  postWarnings(*data, result.warnings);
  return true;
}

}  // namespace vantrel
