// Popups: opacity and height by age, their end, and overlapping popups.
#include <gtest/gtest.h>

#include "app/message.h"
#include "app/startup.h"
#include "app_harness.h"

namespace vantrel {
namespace {

struct Popup : ::testing::Test {
  s3d::HeadlessBackend backend;
  s3d::BackendScope scope{backend};
  Data data;
  void SetUp() override { s3d::RegisterFontAsset(u"Small", 16, u"M+ 1p black", s3d::FontStyle::Outline); }

  // the texts of one effect update at that age of a popup posted now
  Array<s3d::TextDraw> drawnAt(s3d::uint32 ageMs) {
    backend.advance(ageMs);
    data.messages.update();
    s3d::System::Update();
    Array<s3d::TextDraw> texts;
    for (const auto& d : backend.lastFrame().draw.abovePanels) texts.push_back(std::get<s3d::TextDraw>(d));
    return texts;
  }
};

TEST_F(Popup, OpacityAndHeightByAge) {
  struct Case {
    s3d::uint32 ms;
    s3d::uint8 alpha;
    double top;
  };
  const Case cases[] = {{10, 3, 100}, {500, 128, 90}, {4000, 255, 20}, {4500, 128, 10}, {4990, 3, 1}};
  for (const Case& c : cases) {
    data.messages = s3d::Effect();
    postMessage(data, u"出力しました");
    const auto texts = drawnAt(c.ms);
    ASSERT_EQ(texts.size(), 2u) << c.ms;
    EXPECT_EQ(texts[0].color, s3d::Color(0, 0, 0, c.alpha)) << c.ms;  // the shadow first
    EXPECT_EQ(texts[0].top, c.top + 2) << c.ms;
    EXPECT_EQ(texts[1].color, s3d::Color(255, 255, 255, c.alpha)) << c.ms;
    EXPECT_EQ(texts[1].top, c.top) << c.ms;
    EXPECT_EQ(texts[1].text, u"出力しました");
    EXPECT_EQ(texts[1].font.size, 16);
    EXPECT_EQ(texts[1].centerX, 320.0);  // centred in the headless 640-pixel window
  }
  EXPECT_EQ(messageOpacity(4.0), 1.0);
  EXPECT_EQ(messageOpacity(0.5), 0.5);
}

TEST_F(Popup, AtFiveSecondsItIsDrawnInvisibleOnceAndGone) {
  postMessage(data, u"表示しました");
  const auto texts = drawnAt(5000);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].color.a, 0);
  EXPECT_EQ(texts[1].top, 0.0);
  EXPECT_TRUE(data.messages.isEmpty());
}

TEST_F(Popup, APopupPostedLaterKeepsItsOwnAgeAndIsDrawnOver) {
  postMessage(data, u"first");
  drawnAt(2000);
  postMessage(data, u"second");
  const auto texts = drawnAt(500);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[1].text, u"first");
  EXPECT_EQ(texts[1].top, 50.0);
  EXPECT_EQ(texts[3].text, u"second");
  EXPECT_EQ(texts[3].top, 90.0);
}

// Popups shown at the same time never cover each other: a new one starts under the lowest.
TEST_F(Popup, PopupsShownTogetherStackUnderEachOther) {
  postMessage(data, u"失敗しました\n頂点数がPMDの上限65536を超えています (104100)");
  postMessage(data, u"second");
  drawnAt(500);
  postMessage(data, u"third");  // the two above have risen 10 pixels
  const auto texts = drawnAt(0);
  ASSERT_EQ(texts.size(), 8u);
  struct Line {
    const char16_t* text;
    double top;
  };
  const Line lines[] = {{u"失敗しました", 90}, {u"頂点数がPMDの上限65536を超えています (104100)", 110}, {u"second", 130},
                        {u"third", 150}};
  for (size_t i = 0; i < std::size(lines); ++i) {
    EXPECT_EQ(texts[2 * i + 1].text, lines[i].text);
    EXPECT_EQ(texts[2 * i + 1].top, lines[i].top) << i;
    EXPECT_EQ(texts[2 * i].top, lines[i].top + 2) << i;  // each line has its shadow
  }
}

TEST(PopupLayer, PopupsAreDrawnAboveThePanels) {
  testing::AppHarness app;
  app.startMainScene();
  postMessage(app.data(), u"表示しました");
  app.frame();
  const auto& frame = app.present();
  ASSERT_FALSE(frame.shownPanels.empty());
  for (const auto& d : frame.draw.overlay) EXPECT_FALSE(std::holds_alternative<s3d::TextDraw>(d));
  ASSERT_EQ(frame.draw.abovePanels.size(), 2u);
  EXPECT_EQ(std::get<s3d::TextDraw>(frame.draw.abovePanels[1]).text, u"表示しました");
}

TEST_F(Popup, SetMakeEnabledWritesTheExportButton) {
  data.guis.push_back(makeMainPanel());
  for (bool enabled : {false, false, true, true, false}) {
    data.setMakeEnabled(enabled);
    EXPECT_EQ(data.guis[0].button(u"bt_make").enabled, enabled);
  }
}

}  // namespace
}  // namespace vantrel
