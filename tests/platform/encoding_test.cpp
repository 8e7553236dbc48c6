/*
 * Checks text encoding detection and conversion: detect tries a byte order mark first, then a lax
 * UTF-8 scan, and falls back to code page 932 when the scan fails. The lax scan accepts five- and
 * six-byte forms and surrogate forms that the strict decodeUTF8 later turns into replacement
 * characters, so detection and decoding apply different rules. Further cases cover the incremental
 * LaxUTF8Scanner, BOM lengths, decoding each encoding to UTF-16, and UTF-8 and CP932 encoding.
 */
#include "platform/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using s3d::encoding::TextEncoding;
namespace enc = s3d::encoding;

// One detection case; name labels a failing expectation.
struct DetectCase {
  const char* name;
  std::string bytes;
  TextEncoding expected;
};

TEST(EncodingDetect, BomThenLaxUtf8ScanThenCodePage932) {
  // A sequence cut at the very end of the input still counts as UTF-8, while the same cut followed
  // by ASCII sends the text to CP932; a BOM alone, with nothing after it, still selects its
  // encoding.
  const DetectCase cases[] = {
      {"empty", "", TextEncoding::UTF8},
      {"ascii", "Metasequoia Document\r\n", TextEncoding::UTF8},
      {"utf-8 bom", "\xEF\xBB\xBFx", TextEncoding::UTF8WithBOM},
      {"utf-8 bom alone", "\xEF\xBB\xBF", TextEncoding::UTF8WithBOM},
      {"utf-16le bom", std::string("\xFF\xFEx\0", 4), TextEncoding::UTF16LE},
      {"utf-16be bom", std::string("\xFE\xFF\0x", 4), TextEncoding::UTF16BE},
      {"valid utf-8", "\xE9\xA0\xAD \xC3\xA9 \xF0\x9F\x98\x80", TextEncoding::UTF8},
      {"cut off at the end", "ok \xE9\xA0", TextEncoding::UTF8},
      {"lead alone at the end", "ok \xF0", TextEncoding::UTF8},
      {"five and six byte forms", "\xF8\x88\x80\x80\x80 \xFC\x84\x80\x80\x80\x80", TextEncoding::UTF8},
      {"surrogate form passes the lax scan", "\xED\xA0\x80", TextEncoding::UTF8},
      {"cp932 text", "\x93\xAA \x83Z\x83\x93\x83^\x81[", TextEncoding::CP932},
      {"stray lead byte", "\x8Dmiku1", TextEncoding::CP932},
      {"lone continuation byte", "a\x80", TextEncoding::CP932},
      {"overlong lead C0", "\xC0\xAF", TextEncoding::CP932},
      {"lead C1", "\xC1\xBF", TextEncoding::CP932},
      {"FE", "\xFE", TextEncoding::CP932},
      {"sequence cut by ascii", "\xE9\xA0x", TextEncoding::CP932},
      {"too many continuation bytes", "\xC3\xA9\xA9", TextEncoding::CP932},
  };
  for (const DetectCase& c : cases) EXPECT_EQ(enc::detect(c.bytes), c.expected) << c.name;
}

TEST(EncodingDetect, ScannerFedInPiecesAgreesWithWholeScan) {
  const std::string text = "abc \xE9\xA0\xAD def \xF0\x9F\x98\x80 ghi";
  // cut runs from 0 to size inclusive, so every split point must leave the scanner ok, including
  // splits inside a multi-byte sequence and an empty first or second piece.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    enc::LaxUTF8Scanner scanner;
    scanner.feed(std::string_view(text).substr(0, cut));
    scanner.feed(std::string_view(text).substr(cut));
    EXPECT_TRUE(scanner.ok()) << cut;
  }
  enc::LaxUTF8Scanner bad;
  bad.feed("\xE9\xA0");
  // The second piece begins with ASCII where a continuation byte was due, so this feed fails even
  // though the first piece alone was accepted.
  EXPECT_FALSE(bad.feed("x"));
  EXPECT_FALSE(bad.feed("plain"));  // stays failed
}

TEST(EncodingBomLength, PerEncoding) {
  EXPECT_EQ(enc::bomLength(TextEncoding::UTF8), 0u);
  EXPECT_EQ(enc::bomLength(TextEncoding::UTF8WithBOM), 3u);
  EXPECT_EQ(enc::bomLength(TextEncoding::UTF16LE), 2u);
  EXPECT_EQ(enc::bomLength(TextEncoding::UTF16BE), 2u);
  EXPECT_EQ(enc::bomLength(TextEncoding::CP932), 0u);
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u16string expected;
};

TEST(EncodingDecodeUTF8, InvalidFormsBecomeReplacementCharacters) {
  // Each byte of a rejected complete sequence becomes its own U+FFFD (three for the surrogate and
  // overlong forms, five for the five-byte form), while a truncated sequence yields a single
  // U+FFFD and the byte that cut it is kept.
  const DecodeCase cases[] = {
      {"ascii", "abc", u"abc"},
      {"two three four", "\xC3\xA9\xE9\xA0\xAD\xF0\x9F\x98\x80", u"\u00E9\u982D\U0001F600"},
      {"surrogate form", "\xED\xA0\x80z", u"\uFFFD\uFFFD\uFFFDz"},
      {"overlong", "\xE0\x80\x80z", u"\uFFFD\uFFFD\uFFFDz"},
      {"overlong two byte", "\xC0\xAFz", u"\uFFFD\uFFFDz"},
      {"five byte form", "\xF8\x88\x80\x80\x80q", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDq"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut off", "a\xE3\x81", u"a\uFFFD"},
      {"cut by ascii", "\xE3\x81x", u"\uFFFDx"},
      {"nul kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(enc::decodeUTF8(c.bytes), c.expected) << c.name;
}

TEST(EncodingDecodeCP932, ExtensionsAndBadBytes) {
  // An invalid pair does not swallow its second byte: a lead byte before a quote, a line end or a
  // byte outside the trail range gives U+FFFD, and the following byte is decoded on its own.
  const DecodeCase cases[] = {
      {"ascii is itself", "\\~", u"\\~"},
      {"nec and ibm extensions", "\x87\x40\x87\x54\xFA\x40\xFB\xFC", u"\u2460\u2160\u2170\u9AD9"},
      {"wave dash pair", "\x81\x60", u"\uFF5E"},
      {"half-width katakana", "\xB6\xC5", u"\uFF76\uFF85"},
      {"stray lead before a quote", "\"\x8D\"", u"\"\uFFFD\""},
      {"lead before a line end", "\x8D\nx", u"\uFFFD\nx"},
      {"gbk bytes that are no cp932", "\\\x81\x7F\xFE\xFEz", u"\\\uFFFD\u007F\uFFFD\uFFFDz"},
      {"cut off", "\x82", u"\uFFFD"},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(enc::decodeCP932(c.bytes), c.expected) << c.name;
}

TEST(EncodingDecodeUTF16, BothByteOrdersAndAnOddByte) {
  EXPECT_EQ(enc::decodeUTF16LE(std::string("a\0\x42\x30", 4)), u"a\u3042");
  EXPECT_EQ(enc::decodeUTF16BE(std::string("\0a\x30\x42", 4)), u"a\u3042");
  // A trailing odd byte decodes to one U+FFFD after the complete units.
  EXPECT_EQ(enc::decodeUTF16LE(std::string("a\0b", 3)), u"a\uFFFD");
  // A surrogate pair combines into one code point outside the Basic Multilingual Plane.
  EXPECT_EQ(enc::decodeUTF16LE(std::string("\x3D\xD8\x00\xDE", 4)), u"\U0001F600");
}

TEST(EncodingDecode, SkipsTheMatchingBom) {
  EXPECT_EQ(enc::decode("\xEF\xBB\xBFx", TextEncoding::UTF8WithBOM), u"x");
  // A UTF-8 BOM is removed even when the encoding is given as plain UTF8, so it never reaches the
  // decoded text for either UTF-8 variant.
  EXPECT_EQ(enc::decode("\xEF\xBB\xBFx", TextEncoding::UTF8), u"x");
  EXPECT_EQ(enc::decode(std::string("\xFF\xFEx\0", 4), TextEncoding::UTF16LE), u"x");
  EXPECT_EQ(enc::decode(std::string("\xFE\xFF\0x", 4), TextEncoding::UTF16BE), u"x");
  EXPECT_EQ(enc::decode("\x93\xAA", TextEncoding::CP932), u"\u982D");
  // Empty input decodes to empty text for an encoding that normally starts with a BOM, so a
  // missing BOM is no error.
  EXPECT_EQ(enc::decode("", TextEncoding::UTF16LE), u"");
}

TEST(EncodingEncode, Utf8AndCodePage932) {
  EXPECT_EQ(enc::encodeUTF8(u"\u982D"), "\xE9\xA0\xAD");
  EXPECT_EQ(enc::encodeCP932(u"\u982D"), "\x93\xAA");
  // Code points with no CP932 form become one '?' each, with a surrogate pair counting as one, so
  // three code points give two '?' and one two-byte character.
  EXPECT_EQ(enc::encodeCP932(u"\u00E9\U0001F600\u4E2D"), "??\x92\x86");
}

}  // namespace
