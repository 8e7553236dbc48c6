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
    for (const auto& d : backend.lastFrame().draw.abovePanels)
      if (const auto* text = std::get_if<s3d::TextDraw>(&d)) texts.push_back(*text);
    return texts;
  }
  Array<s3d::RectDraw> bands() const {
    Array<s3d::RectDraw> drawn;
    for (const auto& d : backend.lastFrame().draw.abovePanels)
      if (const auto* rect = std::get_if<s3d::RectDraw>(&d)) drawn.push_back(*rect);
    return drawn;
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

// Each line has a translucent dark band behind it, drawn first, as wide as its text and a little
// more, fading with the text; an empty line has none.
TEST_F(Popup, EachLineHasADarkBandBehindIt) {
  postMessage(data, u"ロードに失敗しました\n\nMQOファイルではありません (a.mqo)");
  drawnAt(2000);
  const auto& drawn = backend.lastFrame().draw.abovePanels;
  ASSERT_EQ(drawn.size(), 2u + 3 * 2);
  EXPECT_TRUE(std::holds_alternative<s3d::RectDraw>(drawn[0]));  // under the line's texts
  const auto lines = bands();
  ASSERT_EQ(lines.size(), 2u);
  const double widths[] = {10 * 8.0, 22 * 8.0};  // the headless font: 8 pixels per code unit
  const double tops[] = {60, 60 + 2 * kPopupLineHeight};
  for (size_t i = 0; i < 2; ++i) {
    const s3d::Rect& r = lines[i].rect;
    EXPECT_EQ(r.w, widths[i] + 2 * kBandPadding) << i;
    EXPECT_EQ(r.x, 320 - r.w / 2) << i;
    EXPECT_EQ(r.y, tops[i] - 1) << i;
    EXPECT_EQ(r.h, kPopupLineHeight) << i;
    EXPECT_EQ(lines[i].color, s3d::Color(0, 0, 0, 140)) << i;
  }
  // it fades with the text: at about 4.5 s to about half
  EXPECT_EQ(drawnAt(2500).size(), 6u);
  EXPECT_NEAR(bands()[0].color.a, 70, 3);
}

TEST(PopupLayer, PopupsAreDrawnAboveThePanels) {
  testing::AppHarness app;
  app.startMainScene();
  postMessage(app.data(), u"表示しました");
  app.frame();
  const auto& frame = app.present();
  ASSERT_FALSE(frame.shownPanels.empty());
  for (const auto& d : frame.draw.overlay) EXPECT_FALSE(std::holds_alternative<s3d::TextDraw>(d));
  ASSERT_EQ(frame.draw.abovePanels.size(), 3u);  // the band, the shadow, the text
  EXPECT_TRUE(std::holds_alternative<s3d::RectDraw>(frame.draw.abovePanels[0]));
  EXPECT_EQ(std::get<s3d::TextDraw>(frame.draw.abovePanels[2]).text, u"表示しました");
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
