/*
 * Checks the number helpers against C library rules: ParseInt reads like strtol with automatic
 * radix and saturates at the int32 limits, ParseFloat takes the longest valid prefix with '.' as
 * its only decimal point whatever the locale, and Pad fills on the left without ever shortening.
 * The table tests run each text through the parser and label any failure with the text's UTF-8
 * form. AgreesWithStrtod compares ParseFloat with strtod directly.
 */
#include "platform/parse.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

using s3d::String;

namespace {

// One text and the value ParseInt must return for it; a text with no number at its start gives 0.
struct IntCase {
  const char16_t* text;
  s3d::int32 expected;
};

TEST(ParseInt, FollowsStrtolWithAutomaticRadix) {
  constexpr s3d::int32 kMax = std::numeric_limits<s3d::int32>::max();
  constexpr s3d::int32 kMin = std::numeric_limits<s3d::int32>::min();
  // Out-of-range values saturate instead of wrapping: "2147483648" and "0x80000000" give kMax,
  // "-2147483649" gives kMin. A leading 0 picks octal and reading stops at the first non-octal
  // digit, so "0778" reads "077", which is 63.
  const IntCase cases[] = {
      {u"", 0},
      {u"   ", 0},
      {u"abc", 0},
      {u"0", 0},
      {u"42", 42},
      {u"  \t-12abc", -12},
      {u"+7", 7},
      {u"-0", 0},
      {u"- 5", 0},  // no blank between sign and digits
      {u"+-5", 0},
      {u"0x10", 16},
      {u"0X1f", 31},
      {u"-0x10", -16},
      {u"0x", 0},   // "0" read, the x stops it
      {u"0xg", 0},
      {u"010", 8},  // leading zero: octal
      {u"09", 0},   // 9 is no octal digit
      {u"0778", 63},
      {u"1.9", 1},
      {u"12 34", 12},
      {u"2147483647", kMax},
      {u"2147483648", kMax},
      {u"99999999999999999999999", kMax},
      {u"-2147483648", kMin},
      {u"-2147483649", kMin},
      {u"-99999999999999999999999", kMin},
      {u"0x7fffffff", kMax},
      {u"0x80000000", kMax},
      {u"-0x80000000", kMin},
      {u"\uFF11", 0},  // full-width digit is no digit
  };
  for (const IntCase& c : cases) EXPECT_EQ(s3d::ParseInt(c.text), c.expected) << String(c.text).toUTF8();
}

struct FloatCase {
  const char16_t* text;
  double expected;
};

TEST(ParseFloat, LongestValidPrefix) {
  // Reading stops where the longest valid number ends: "1e" and "1e+" stop before the e because no
  // exponent digit follows. A "0x" text reads as hexadecimal, so "-0x.8" is -8/16 = -0.5.
  const FloatCase cases[] = {
      {u"", 0.0},
      {u"   ", 0.0},
      {u"abc", 0.0},
      {u"1.5", 1.5},
      {u"  -2.25xyz", -2.25},
      {u"+3", 3.0},
      {u".5", 0.5},
      {u"5.", 5.0},
      {u".", 0.0},
      {u"-", 0.0},
      {u"1e", 1.0},
      {u"1e+", 1.0},
      {u"1e3", 1000.0},
      {u"1E-2", 0.01},
      {u"2.5e+2x", 250.0},
      {u"6.12323426e-17", 6.12323426e-17},
      {u"0.2431666666666666666666666667", 0.2431666666666666666666666667},
      {u"0x1p3", 8.0},
      {u"0x10", 16.0},
      {u"-0x.8", -0.5},
      {u"1,5", 1.0},  // the decimal point is "." whatever the locale
      {u"1 2", 1.0},
      {u"e5", 0.0},
      {u"\t\n 7", 7.0},
  };
  for (const FloatCase& c : cases) EXPECT_EQ(s3d::ParseFloat(c.text), c.expected) << String(c.text).toUTF8();
}

TEST(ParseFloat, SignsInfinitiesAndHugeExponents) {
  const double minusZero = s3d::ParseFloat(u"-0");
  // Minus zero compares equal to 0.0, so its sign is checked separately with signbit.
  EXPECT_EQ(minusZero, 0.0);
  EXPECT_TRUE(std::signbit(minusZero));
  EXPECT_TRUE(std::signbit(s3d::ParseFloat(u"-0.0000")));
  EXPECT_EQ(s3d::ParseFloat(u"inf"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(s3d::ParseFloat(u"-Infinity"), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(s3d::ParseFloat(u"nan")));
  EXPECT_TRUE(std::isnan(s3d::ParseFloat(u"-NAN(123)")));
  EXPECT_EQ(s3d::ParseFloat(u"1e999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(s3d::ParseFloat(u"-1e999"), -std::numeric_limits<double>::infinity());
  // 1e-999 underflows to 0, while 4e-320 lies below the smallest normal double (about 2.2e-308)
  // and must come back as a nonzero subnormal.
  EXPECT_EQ(s3d::ParseFloat(u"1e-999"), 0.0);
  EXPECT_GT(s3d::ParseFloat(u"4e-320"), 0.0);  // subnormal, not flushed
  EXPECT_EQ(s3d::ParseFloat(u"1e99999999999999999999"), std::numeric_limits<double>::infinity());
}

// The fast path and the C library must agree on every text: compare with strtod.
TEST(ParseFloat, AgreesWithStrtod) {
  // These texts sit at the limits of double, carry more digits than a double holds, or have a tail
  // that strtod stops at; each must give exactly what strtod gives.
  const char* texts[] = {"0", "1", "-1", "3.14159", "1e10", "1.7976931348623157e308", "2.2250738585072014e-308",
                         "123456789012345678901234567890", "0.1", "-0.000001", "1e-5x", "  12.5e", "+.5e-3",
                         "00012", "1.", "9007199254740993", "0.30000000000000004",
                         "3.4028236692093846346337460743176821145e38",
                         "1.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                         "0000000000000000000000000000000000000000000000001"};
  for (const char* t : texts) {
    const std::string s(t);
    // Every text is ASCII, so widening each char into one unit builds the same text as a String.
    EXPECT_EQ(s3d::ParseFloat(String(s.begin(), s.end())), std::strtod(t, nullptr)) << t;
  }
}

TEST(ParseFloat, IgnoresTheProcessLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // The string that setlocale returns may be overwritten by the next call, so it is copied before
  // the locale changes.
  const std::string saved = previous ? previous : "C";
  // The test skips only when neither locale could be set, so the process locale is then left as it
  // was.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr)
    GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_EQ(s3d::ParseFloat(u"1.5"), 1.5);
  // A hexadecimal float goes to the strtod fallback, which must still take '.' as the point: 0x1.8
  // is 1.5, and p1 doubles it to 3.
  EXPECT_EQ(s3d::ParseFloat(u"0x1.8p1"), 3.0);  // the strtod fallback too
  // EXPECT failures do not return early, so the saved locale is put back even when a check above
  // failed.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Pad, FillsOnTheLeftAndNeverCuts) {
  EXPECT_EQ(s3d::Pad(7, 2, u'0'), String(u"07"));
  EXPECT_EQ(s3d::Pad(12, 3, u'0'), String(u"012"));
  EXPECT_EQ(s3d::Pad(12345, 3, u'0'), String(u"12345"));
  EXPECT_EQ(s3d::Pad(3, 5, u' '), String(u"    3"));
  // A width of 0, or any width smaller than the text, leaves the number as it is.
  EXPECT_EQ(s3d::Pad(0, 0, u'0'), String(u"0"));
  // The width counts the whole text, sign included, and the fill goes in front of the sign: "-5"
  // is two units, so width 3 adds one '0' before the minus.
  EXPECT_EQ(s3d::Pad(-5, 3, u'0'), String(u"0-5"));
  EXPECT_EQ(s3d::ToString(-42), String(u"-42"));
}

}  // namespace
