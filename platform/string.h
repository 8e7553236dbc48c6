// s3d::String: text as UTF-16 code units, with the few operations the program needs.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

namespace s3d {

class String : public std::u16string {
 public:
  using std::u16string::u16string;
  String() = default;
  String(const std::u16string& s) : std::u16string(s) {}
  String(std::u16string&& s) : std::u16string(std::move(s)) {}
  String(std::u16string_view s) : std::u16string(s) {}

  // Leading and trailing code units up to U+0020 and from U+007F to U+009F removed.
  String trimmed() const;
  // Every separator starts a new, possibly empty, token; an empty text gives no tokens.
  Array<String> split(char16_t separator) const;
  // Runs of spaces and tabs are one separator; no empty tokens ever.
  Array<String> splitBlanks() const;
  bool startsWith(std::u16string_view prefix) const;
  bool startsWith(char16_t c) const;
  // Position of the first occurrence, or npos.
  size_type indexOf(std::u16string_view text, size_type from = 0) const;
  size_type indexOf(char16_t c, size_type from = 0) const;
  bool includes(std::u16string_view text) const { return indexOf(text) != npos; }
  bool includes(char16_t c) const { return indexOf(c) != npos; }

  // Bytes in code page 932; characters it lacks become '?'.
  std::string narrow() const;
  std::string toUTF8() const;
  static String FromUTF8(std::string_view utf8);
  // Decodes code page 932 bytes; undecodable bytes become U+FFFD.
  static String FromCP932(std::string_view bytes);
  // A file-system name (argument, dialog answer, drop, directory entry) and back: bytes that
  // are not UTF-8 are kept as U+DC80..U+DCFF, so the name opens the same file afterwards.
  static String FromNative(std::string_view bytes);
  std::string toNative() const;
  // The text a name kept by FromNative stands for: one with bytes that are not UTF-8 is read
  // whole as code page 932, as Windows wrote it ("モデル.mqo" from a Shift-JIS archive).
  String nativeAsText() const;
};

// Conversion helpers for ASCII/UTF-8 literals in code.
inline String U8(std::string_view utf8) { return String::FromUTF8(utf8); }

bool IsTrimmedUnit(char16_t c);

}  // namespace s3d

template <>
struct std::hash<s3d::String> {
  size_t operator()(const s3d::String& s) const noexcept { return std::hash<std::u16string>{}(s); }
};
