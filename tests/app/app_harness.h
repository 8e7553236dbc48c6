// Runs the application's scenes on the headless backend, one main-loop frame at a time.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/data.h"
#include "app/main.h"
#include "app/main_scene.h"
#include "app/scene_manager.h"
#include "platform/headless/headless_backend.h"
#include "platform/kit/system.h"

namespace vantrel::testing {

inline String fixture(const std::string& name) {
  return s3d::String::FromUTF8(std::string(VANTREL_FIXTURES_DIR) + "/app/" + name);
}

struct AppHarness {
  s3d::HeadlessBackend backend;
  s3d::BackendScope scope{backend};
  SceneManager manager;

  AppHarness() { registerScenes(manager); }

  // One turn of Main's loop; false when System::Update ended the program.
  bool frame() {
    if (!s3d::System::Update()) return false;
    manager.update();
    manager.draw();
    return true;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  // Runs until the main scene has handled its first update.
  void startMainScene() {
    while (!(manager.currentState == u"MainScene" && manager.transitionState == TransitionState::active)) frame();
  }

  // Only shown panels report interactions: the input and preview panels start hidden.
  void showPanel(size_t i) {
    if (panel(i).panel()->shown) return;
    backend.pushButton(panel(kMainPanel), i == 1 ? u"bt_open1" : i == 2 ? u"bt_open2" : u"bt_open3");
    frame();
  }

  Data& data() { return *manager.data; }
  s3d::GUI& panel(size_t i) { return data().guis[i]; }
  MainScene& mainScene() { return dynamic_cast<MainScene&>(*manager.current); }

  // The texts the last presented frame drew, in drawing order: the overlay, then the popups
  // above the panels.
  Array<s3d::TextDraw> lastTexts() const {
    Array<s3d::TextDraw> texts;
    const s3d::FrameDraw& draw = backend.lastFrame().draw;
    for (const auto* layer : {&draw.overlay, &draw.abovePanels}) {
      for (const auto& d : *layer) {
        if (const auto* t = std::get_if<s3d::TextDraw>(&d)) texts.push_back(*t);
      }
    }
    return texts;
  }

  // Presents what the application queued in its last frame, without running the scenes.
  const s3d::HeadlessBackend::PresentedFrame& present() {
    s3d::System::Update();
    return backend.lastFrame();
  }

  // "bt_make" pushed with path as the save dialog's answer, and its frame run: what the export
  // wrote to stderr.
  std::string pushMake(const String& path) {
    backend.answerSaveDialog(path);
    ::testing::internal::CaptureStderr();
    backend.pushButton(panel(kMainPanel), u"bt_make");
    frame();
    return ::testing::internal::GetCapturedStderr();
  }

  // The popups' lines of the last presented frame (drawn in white), in posting order.
  Array<s3d::TextDraw> popupDraws() const {
    Array<s3d::TextDraw> popups;
    for (const s3d::TextDraw& t : lastTexts())
      if (t.color.r == 255) popups.push_back(t);
    return popups;
  }

  // Presents the last frame and gives its popups' texts.
  Array<String> popups() {
    present();
    Array<String> texts;
    for (const s3d::TextDraw& t : popupDraws()) texts.push_back(t.text);
    return texts;
  }
};

// A fresh folder under the system's temporary folder, removed with the object.
struct TempFolder {
  std::filesystem::path path;
  explicit TempFolder(const std::string& name)
      : path(std::filesystem::temp_directory_path() / ("vantrel-app-" + name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  String file(const std::string& name) const { return s3d::String::FromUTF8((path / name).string()); }
};

}  // namespace vantrel::testing
