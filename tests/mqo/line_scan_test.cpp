/*
 * Tests the scanning helpers on UTF-16 text: unit-wise ASCII search, blank-separated tokens, brace
 * detection outside quotes, and real and integer reading. The reference for the number readers is
 * the library's ParseFloat and ParseInt.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "mqo/line_scan.h"
#include "platform/parse.h"

namespace vantrel {
namespace {

// U+4E28 and U+2800 carry the byte 0x28 of "(": only a whole unit may match.
TEST(FindAscii, MatchesWholeUnitsOnly) {
  const std::u16string text = u"\u4E28\u2800a(b\u0028";
  // In the six units U+4E28, U+2800, 'a', '(', 'b', '(' the first match is index 3, and searching
  // from 4 finds index 5.
  EXPECT_EQ(findAscii(text, u'('), 3u);
  EXPECT_EQ(findAscii(text, u'(', 4), 5u);
  // Index 6 is the text's length, so the search starts at the end and finds nothing.
  EXPECT_EQ(findAscii(text, u'(', 6), TextView::npos);
  EXPECT_EQ(findAscii(u"\u7D00\u007D", u'}'), 1u);
  EXPECT_EQ(findAscii(u"", u'}'), TextView::npos);
}

TEST(BlankTokens, RunsOfSpacesAndTabsSeparateAndNoTokenIsEmpty) {
  const struct {
    const char16_t* text;
    std::vector<std::u16string> tokens;
  } cases[] = {
      {u"", {}}, {u" \t ", {}}, {u"a", {u"a"}}, {u" a  b\t\tc ", {u"a", u"b", u"c"}}, {u"a\u3000b", {u"a\u3000b"}},
  };
  for (const auto& c : cases) {
    BlankTokens tokens(c.text);
    // countLeft is asked before any next call, so it must already give the whole count.
    EXPECT_EQ(tokens.countLeft(), c.tokens.size());
    std::vector<std::u16string> got;
    for (TextView t; tokens.next(t);) got.emplace_back(t);
    EXPECT_EQ(got, c.tokens);
  }
}

TEST(HoldsOutsideQuotes, LoneQuoteQuotesNothing) {
  EXPECT_TRUE(holdsOutsideQuotes(u"}", u'}'));
  EXPECT_FALSE(holdsOutsideQuotes(u"\"a}\" b", u'}'));
  EXPECT_TRUE(holdsOutsideQuotes(u"\"a\" }", u'}'));
  // A quote with no partner opens nothing, so the brace after it is outside quotes.
  EXPECT_TRUE(holdsOutsideQuotes(u"\"a }", u'}'));
  // The brace lies inside the second quoted pair, and the last quote is alone.
  EXPECT_FALSE(holdsOutsideQuotes(u"\"a\" \"}\" \"", u'}'));
}

// Unlike test::same, this tells -0 from +0, so "-0" must give a negative zero on both paths.
bool sameReal(double a, double b) {
  return (a == b && std::signbit(a) == std::signbit(b)) || (std::isnan(a) && std::isnan(b));
}

// The quick path for plain decimals must give exactly what ParseFloat gives.
TEST(RealOf, AgreesWithParseFloat) {
  std::vector<std::u16string> texts = {u"0", u"-0", u"+0.5", u"1.", u".25", u"-.5", u"123456789012345",
                                       u"1234567890123456", u"0.000000000000001", u"0.2431666666666666666666666667",
                                       u"1e3", u"1.5.2", u"-", u"+", u".", u"", u" 1", u"1 ", u"0x10", u"nan",
                                       u"9007199254740993", u"0.1", u"0.7", u"2.675", u"1.0000000000000002"};
  // The fixed seed makes the 20000 random texts the same on every run.
  std::mt19937 rng(3);
  for (int i = 0; i < 20000; ++i) {
    // Each text is an optional minus, 0 to 8 whole digits and 0 to 11 fraction digits, with a
    // point whenever there are fraction digits and otherwise one time in four. So "", "-", "." and
    // "-." all come up.
    std::u16string t = rng() % 2 ? u"-" : u"";
    const int whole = static_cast<int>(rng() % 9);
    const int frac = static_cast<int>(rng() % 12);
    for (int k = 0; k < whole; ++k) t += static_cast<char16_t>(u'0' + rng() % 10);
    if (frac > 0 || rng() % 4 == 0) t += u'.';
    for (int k = 0; k < frac; ++k) t += static_cast<char16_t>(u'0' + rng() % 10);
    texts.push_back(t);
  }
  for (const std::u16string& t : texts) {
    const double a = realOf(t);
    const double b = s3d::ParseFloat(t);
    EXPECT_TRUE(sameReal(a, b)) << s3d::String(t).toUTF8();
    BlankTokens tokens(t);
    double c = 0;
    // A blank splits the text into several tokens, so nextReal is compared only on texts without
    // one, such as "1.5" but not " 1".
    if (tokens.nextReal(c) && t.find_first_of(u" \t") == std::u16string::npos) {
      EXPECT_TRUE(sameReal(c, b)) << s3d::String(t).toUTF8();
    }
  }
}

TEST(NextInteger, AgreesWithParseInt) {
  for (const char16_t* t : {u"0", u"7", u"010", u"0x1F", u"-3", u"+4", u"123456789", u"1234567890", u"99999999999",
                            u"12a", u"a", u"08"}) {
    BlankTokens tokens(t);
    int32_t v = -99;
    // Every case, even "a" and "12a", counts as read; the value must equal whatever ParseInt makes
    // of the whole text, with prefixes as in "0x1F" and "010".
    ASSERT_TRUE(tokens.nextInteger(v));
    EXPECT_EQ(v, s3d::ParseInt(t)) << s3d::String(t).toUTF8();
  }
}

}  // namespace
}  // namespace vantrel
