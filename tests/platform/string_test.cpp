#include "platform/string.h"

#include <gtest/gtest.h>

#include "platform/parse.h"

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
