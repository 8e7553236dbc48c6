#include "platform/string.h"

#include <gtest/gtest.h>

#include "platform/parse.h"
#include "tests/support/shift_jis_names.h"

using s3d::String;

TEST(StringTrimmed, RemovesControlAndBlankUnitsAtBothEnds) {
  EXPECT_EQ(String(u"\t a b \u0085\u007F").trimmed(), String(u"a b"));
  EXPECT_EQ(String(u"\u3000x\u3000").trimmed(), String(u"\u3000x\u3000"));
}

TEST(ParseInt, AutomaticRadix) {
  EXPECT_EQ(s3d::ParseInt(u"0x10"), 16);
  EXPECT_EQ(s3d::ParseInt(u"010"), 8);
  EXPECT_EQ(s3d::ParseInt(u"  -12abc"), -12);
  EXPECT_EQ(s3d::ParseInt(u"abc"), 0);
}

namespace {

using s3d::Array;

Array<String> tokens(std::initializer_list<const char16_t*> list) {
  Array<String> out;
  for (const char16_t* t : list) out.emplace_back(t);
  return out;
}

TEST(StringTrimmed, EdgeCases) {
  EXPECT_EQ(String().trimmed(), String());
  EXPECT_EQ(String(u" \t\r\n ").trimmed(), String());
  EXPECT_EQ(String(u"\u00A0x\u00A0").trimmed(), String(u"\u00A0x\u00A0"));  // U+00A0 is above the removed range
  EXPECT_EQ(String(u"\u009Fx\u0001").trimmed(), String(u"x"));
  EXPECT_EQ(String(u"a \t b").trimmed(), String(u"a \t b"));
}

TEST(StringSplit, EverySeparatorStartsAToken) {
  struct Case {
    const char16_t* text;
    Array<String> expected;
  };
  const Case cases[] = {
      {u"", {}},
      {u"a", tokens({u"a"})},
      {u"a b c", tokens({u"a", u"b", u"c"})},
      {u"a  b", tokens({u"a", u"", u"b"})},
      {u" a", tokens({u"", u"a"})},
      {u"a ", tokens({u"a", u""})},
      {u" ", tokens({u"", u""})},
      {u"a\tb", tokens({u"a\tb"})},  // a tab is no separator
  };
  for (const Case& c : cases) EXPECT_EQ(String(c.text).split(u' '), c.expected) << String(c.text).toUTF8();
  EXPECT_EQ(String(u"tex(\"a.png\")").split(u'"'), tokens({u"tex(", u"a.png", u")"}));
}

TEST(StringSplitBlanks, RunsOfSpacesAndTabsAreOneSeparator) {
  EXPECT_EQ(String().splitBlanks(), Array<String>{});
  EXPECT_EQ(String(u" \t ").splitBlanks(), Array<String>{});
  EXPECT_EQ(String(u"  a \t\tb c  ").splitBlanks(), tokens({u"a", u"b", u"c"}));
  EXPECT_EQ(String(u"a\u3000b").splitBlanks(), tokens({u"a\u3000b"}));
}

TEST(StringSearch, StartsWithAndIndexOf) {
  const String s(u"Material 2 {");
  EXPECT_TRUE(s.startsWith(u"Material "));
  EXPECT_TRUE(s.startsWith(u""));
  EXPECT_FALSE(s.startsWith(u"material"));
  EXPECT_FALSE(String(u"Mat").startsWith(u"Material"));
  EXPECT_TRUE(s.startsWith(u'M'));
  EXPECT_FALSE(String().startsWith(u'M'));
  EXPECT_EQ(s.indexOf(u"{"), 11u);
  EXPECT_EQ(s.indexOf(u'2'), 9u);
  EXPECT_EQ(s.indexOf(u"}"), String::npos);
  EXPECT_EQ(s.indexOf(u"a", 2), 6u);
  EXPECT_EQ(s.indexOf(u"a", 100), String::npos);
  EXPECT_TRUE(s.includes(u"ial 2"));
  EXPECT_FALSE(s.includes(u'}'));
}

TEST(StringNarrow, CodePage932) {
  struct Case {
    const char16_t* text;
    const char* bytes;
  };
  const Case cases[] = {
      {u"", ""},
      {u"bone00001", "bone00001"},
      {u"\u982D", "\x93\xAA"},                      // 頭
      {u"\u30BB\u30F3\u30BF\u30FC", "\x83Z\x83\x93\x83^\x81["},  // センター
      {u"\uFF76\uFF85", "\xB6\xC5"},                // half-width katakana: one byte each
      {u"\\~", "\\~"},                              // not yen and overline as in SHIFT_JIS
      {u"\u2460\u2160\u2170\u9AD9", "\x87\x40\x87\x54\xFA\x40\xFB\xFC"},  // NEC and IBM extensions
      {u"\u301C", "\x81\x60"},                      // wave dash
      {u"\uFF5E", "\x81\x60"},                      // full-width tilde: the same byte pair
      {u"caf\u00E9", "caf?"},                       // no e acute in the code page
      {u"a\U0001F600b", "a?b"},                     // a surrogate pair is one character
      {u"\u4E2D\u6587", "\x92\x86\x95\xB6"},         // 中文
  };
  for (const Case& c : cases) EXPECT_EQ(String(c.text).narrow(), std::string(c.bytes)) << String(c.text).toUTF8();
  String lone(u"x");
  lone.push_back(static_cast<char16_t>(0xD800));
  lone.push_back(u'y');
  EXPECT_EQ(lone.narrow(), "x?y");
}

TEST(StringUTF8, RoundTripAndBadInput) {
  const String s(u"a\u00E9\u3042\U0001F600");
  EXPECT_EQ(s.toUTF8(), "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80");
  EXPECT_EQ(String::FromUTF8(s.toUTF8()), s);
  String lone(u"x");
  lone.push_back(static_cast<char16_t>(0xDC00));
  EXPECT_EQ(lone.toUTF8(), "x\xEF\xBF\xBD");
  EXPECT_EQ(String::FromUTF8("a\xFFz"), String(u"a\uFFFDz"));
  EXPECT_EQ(s3d::U8("\xE9\xA0\xAD"), String(u"\u982D"));
}

TEST(StringFromCP932, DecodesAndReplacesBadBytes) {
  EXPECT_EQ(String::FromCP932("\x93\xAA"), String(u"\u982D"));
  EXPECT_EQ(String::FromCP932("\x81\x60"), String(u"\uFF5E"));
  EXPECT_EQ(String::FromCP932("\x8D\x6Diku1"), String(u"\u80AFiku1"));  // a stray lead byte takes the m
  EXPECT_EQ(String::FromCP932("\x8D\"x"), String(u"\uFFFD\"x"));
  EXPECT_EQ(String::FromCP932("ab\x82"), String(u"ab\uFFFD"));  // lead byte cut off at the end
  EXPECT_EQ(String::FromCP932("\x80\xA0\xFDz"), String(u"\uFFFD\uFFFD\uFFFDz"));
}

}  // namespace

namespace {

// "モデル.mqo" as Windows writes it in code page 932: none of it is UTF-8.
const std::string kShiftJisModel = std::string(vantrel::test::kShiftJisModel) + ".mqo";

TEST(StringNative, EveryByteOfANameSurvivesTheTrip) {
  const std::string_view names[] = {
      "plain.mqo",
      "\xE3\x83\xA2\xE3\x83\x87\xE3\x83\xAB.mqo",  // UTF-8 モデル
      kShiftJisModel,
      "out_\x83\x7E.pmd",                          // a lead byte whose trail is ASCII '~'
      "\xFF\xFE\x80",                              // bytes that never start UTF-8
      "cut\xE3\x81",                               // UTF-8 cut off
      "\xED\xA0\x80\xC0\xAF",                      // an encoded surrogate and an overlong '/'
      "\xF0\x9F\x98\x80\x83",                      // a four-byte character, then a stray byte
  };
  for (const std::string_view name : names) {
    EXPECT_EQ(String::FromNative(name).toNative(), name);
  }
  EXPECT_EQ(String::FromNative("out_\x83\x7E.pmd"), String(u"out_\xDC83~.pmd"));
  EXPECT_EQ(String::FromNative("\xE3\x83\xA2.mqo"), String::FromUTF8("\xE3\x83\xA2.mqo"));
  // a lone surrogate that no name gave stays text
  EXPECT_EQ(String(u"a\xDC00" u"b").toNative(), "a\xEF\xBF\xBD" "b");
}

TEST(StringNative, FileContentsStillDecodeBadBytesAsReplacement) {
  EXPECT_EQ(String::FromUTF8(kShiftJisModel), String(u"\uFFFD\uFFFD\uFFFDf\uFFFD\uFFFD.mqo"));
  EXPECT_EQ(String::FromNative(kShiftJisModel).toUTF8(), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                                                         "f\xEF\xBF\xBD\xEF\xBF\xBD.mqo");
}

TEST(StringNative, ANameThatIsNotUTF8ReadsAsCodePage932Text) {
  const struct {
    std::string_view name;
    const char16_t* text;
  } cases[] = {
      {kShiftJisModel, u"モデル.mqo"},
      {"\xE3\x83\xA2\xE3\x83\x87\xE3\x83\xAB", u"モデル"},  // UTF-8 stays as it is
      {"robot", u"robot"},
  };
  for (const auto& c : cases) EXPECT_EQ(String::FromNative(c.name).nativeAsText(), String(c.text)) << c.name;
  // trail bytes that are ASCII, '\' among them
  for (const vantrel::test::ShiftJisName& name : vantrel::test::kBackslashByteNames)
    EXPECT_EQ(String::FromNative(name.bytes).nativeAsText(), String(name.text)) << name.bytes;
}

}  // namespace
