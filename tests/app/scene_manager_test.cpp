// The main loop's scene run: fades, when a scene is made, initialised and updated.
#include <gtest/gtest.h>

#include "app_harness.h"

namespace vantrel {
namespace {

using testing::AppHarness;

// opacity of the fade rectangle the last presented frame drew, in 0..255; -1 without one
int fadeAlpha(const s3d::HeadlessBackend::PresentedFrame& frame) {
  for (const auto& d : frame.draw.overlay) {
    if (const auto* r = std::get_if<s3d::RectDraw>(&d)) return r->color.a;
  }
  return -1;
}

TEST(SceneRun, FadesAndFirstUpdatesFrameByFrame) {
  AppHarness app;  // 16 ms per frame
  app.frame();
  EXPECT_EQ(app.manager.currentState, u"Startup");
  EXPECT_EQ(app.manager.transitionState, TransitionState::fadeIn);
  ASSERT_EQ(app.data().guis.size(), 4u);

  app.frame();  // presents frame 1: wait text under an opaque rectangle over the whole window
  const auto& first = app.backend.frames()[1];
  ASSERT_EQ(first.draw.overlay.size(), 2u);
  const auto& wait = std::get<s3d::TextDraw>(first.draw.overlay[0]);
  EXPECT_EQ(wait.text, u"Please wait a minutes...");
  EXPECT_EQ(wait.top, 100.0);
  EXPECT_EQ(wait.centerX, 400.0);
  EXPECT_EQ(wait.font.size, 32);
  const auto& rect = std::get<s3d::RectDraw>(first.draw.overlay[1]);
  EXPECT_EQ(rect.rect, (s3d::Rect{0, 0, 800, 600}));
  EXPECT_EQ(rect.color, s3d::Color(0, 0, 0, 255));

  app.frames(61);  // frame 63: 992 ms into the one-second fade-in
  EXPECT_EQ(app.manager.transitionState, TransitionState::fadeIn);
  app.frame();  // frame 64: 1008 ms, Startup's update asks for the main scene at once
  EXPECT_EQ(app.manager.currentState, u"Startup");
  EXPECT_EQ(app.manager.transitionState, TransitionState::fadeOut);
  EXPECT_EQ(app.manager.nextState, u"MainScene");
  EXPECT_EQ(app.manager.transitionTimeMs, 500);

  app.frames(16);  // frame 80: 256 of 500 ms faded out
  EXPECT_EQ(fadeAlpha(app.present()), 131);  // int(0.512 * 255 + 0.5)

  while (app.manager.currentState != u"MainScene") app.frame();
  EXPECT_EQ(app.data().guis[kMainPanel].text(u"tx_counter").text, u"-");
  EXPECT_EQ(app.manager.transitionState, TransitionState::fadeIn);
  // 496 ms after the fade-out began was still the start scene; 512 ms makes the main scene
  EXPECT_EQ(s3d::System::FrameCount(), 96u);  // 32 frames of 16 ms after frame 64, the present above included

  while (app.manager.transitionState != TransitionState::active) {
    EXPECT_EQ(app.data().guis[kMainPanel].text(u"tx_counter").text, u"-");
    app.frame();
  }
  // the first update of the main scene ran in the frame its fade-in ended
  EXPECT_EQ(app.data().guis[kMainPanel].text(u"tx_counter").text, u"128");
}

TEST(SceneRun, NoPanelIsShownBeforeTheMainSceneStarts) {
  AppHarness app;
  while (app.manager.currentState != u"MainScene") app.frame();
  for (const auto& frame : app.backend.frames()) EXPECT_TRUE(frame.shownPanels.empty());
  app.frame();
  ASSERT_EQ(app.backend.lastFrame().shownPanels.size(), 2u);
  EXPECT_EQ(app.backend.lastFrame().shownPanels[0].title, u"設定");
  EXPECT_EQ(app.backend.lastFrame().shownPanels[1].title, u"出力設定");
  // the main scene's fade-in covers it with a rectangle going from opaque to clear
  EXPECT_GT(fadeAlpha(app.backend.lastFrame()), 240);
}

TEST(SceneRun, MainRunsUntilTheBackendAsksToQuit) {
  s3d::HeadlessBackend backend;
  backend.quitAtFrame(200);
  s3d::RunApplication(backend, Main);
  EXPECT_EQ(backend.frames().size(), 200u);
  EXPECT_EQ(backend.windowTitle(), u"Vantrel α5");
  // the last frame drawn by the main scene: grid and axes, no fade
  const auto& last = backend.lastFrame();
  EXPECT_EQ(last.draw.lines.size(), 45u);
  EXPECT_EQ(fadeAlpha(last), -1);
}

// Scenes that write what the manager calls into one log.
Array<std::string> gLog;

template <char Name>
struct LoggingScene : SceneBase {
  LoggingScene() { gLog.push_back(std::string(1, Name) + " made"); }
  ~LoggingScene() override { gLog.push_back(std::string(1, Name) + " gone"); }
  void init() override { gLog.push_back(std::string(1, Name) + " init"); }
  void updateFadeIn(double t) override { gLog.push_back(std::string(1, Name) + " fadeIn " + std::to_string(t)); }
  void update() override { gLog.push_back(std::string(1, Name) + " update"); }
  void updateFadeOut(double) override { gLog.push_back(std::string(1, Name) + " fadeOut"); }
  void draw() const override {}
};

struct ManagerTest : ::testing::Test {
  s3d::HeadlessBackend backend;
  s3d::BackendScope scope{backend};
  SceneManager manager;
  void SetUp() override { gLog.clear(); }
  void TearDown() override { gLog.clear(); }
  void step(s3d::uint32 ms) {
    backend.advance(ms);
    manager.update();
  }
};

TEST_F(ManagerTest, WithoutScenesNothingRunsOrDraws) {
  manager.update();
  manager.draw();
  EXPECT_FALSE(manager.current);
  EXPECT_TRUE(s3d::System::Update());
  EXPECT_TRUE(backend.lastFrame().draw.overlay.empty());
}

TEST_F(ManagerTest, RegistrationKeepsTheFirstNameAndFactory) {
  EXPECT_TRUE(manager.add<LoggingScene<'A'>>(u"A"));
  EXPECT_TRUE(manager.add<LoggingScene<'B'>>(u"B"));
  EXPECT_FALSE(manager.add<LoggingScene<'B'>>(u"A"));
  EXPECT_EQ(manager.firstState, u"A");
  EXPECT_FALSE(manager.changeScene(u"C"));
  EXPECT_EQ(manager.transitionState, TransitionState::none);
  manager.update();
  EXPECT_EQ(gLog, (Array<std::string>{"A made", "A init", "A fadeIn 0.000000"}));
}

TEST_F(ManagerTest, AFadeOutEndsWithTheNewSceneMadeAndFadingInAtZero) {
  manager.add<LoggingScene<'A'>>(u"A");
  manager.add<LoggingScene<'B'>>(u"B");
  manager.update();
  step(999);
  step(1);  // the fade-in ends: active, updated in the same call
  EXPECT_EQ(gLog.back(), "A update");
  EXPECT_TRUE(manager.changeScene(u"B"));
  step(499);
  EXPECT_EQ(gLog.back(), "A fadeOut");
  gLog.clear();
  step(1);
  EXPECT_EQ(gLog, (Array<std::string>{"A gone", "B made", "B init", "B fadeIn 0.000000"}));
  EXPECT_EQ(manager.currentState, u"B");
}

TEST_F(ManagerTest, ChangingToTheCurrentSceneMakesANewInstance) {
  manager.add<LoggingScene<'A'>>(u"A");
  manager.update();
  step(1000);
  EXPECT_TRUE(manager.changeScene(u"A"));
  step(500);
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "A made"), 2);
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "A gone"), 1);
}

TEST_F(ManagerTest, TimeRunningOutBetweenUpdateAndDrawClampsTheRectangle) {
  manager.add<LoggingScene<'A'>>(u"A");
  manager.add<LoggingScene<'B'>>(u"B");
  manager.update();
  step(1000);
  manager.changeScene(u"B");
  step(400);
  backend.advance(300);  // t = 1.4 when drawn
  manager.draw();
  s3d::System::Update();
  const auto& overlay = backend.lastFrame().draw.overlay;
  ASSERT_EQ(overlay.size(), 1u);
  EXPECT_EQ(std::get<s3d::RectDraw>(overlay[0]).color, s3d::Color(0, 0, 0, 255));
}

}  // namespace
}  // namespace vantrel
