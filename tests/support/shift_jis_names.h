// Names as a Windows archive holds them: code page 932 bytes, which are not UTF-8.
#pragma once

#include <string_view>

namespace vantrel::test {

// モデル
inline constexpr std::string_view kShiftJisModel = "\x83\x82\x83\x66\x83\x8B";

struct ShiftJisName {
  std::string_view bytes;
  const char16_t* text;  // the code page 932 reading
};

// Names with a character whose second byte is 0x5C, the byte of "\": ソ 83 5C, 表 95 5C,
// 能 94 5C, 十 8F 5C.
inline constexpr ShiftJisName kBackslashByteNames[] = {
    {"\x83\x5C\x81\x5B\x83\x68", u"ソード"},
    {"\x95\x5C", u"表"},
    {"\x94\x5C\x96\xCA", u"能面"},
    {"\x8F\x5C", u"十"},
};

// ミク, whose second bytes are "~" and "N".
inline constexpr ShiftJisName kShiftJisMiku = {"\x83\x7E\x83\x4E", u"ミク"};

}  // namespace vantrel::test
