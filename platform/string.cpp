/*
 * Implements s3d::String's trimming, splitting, searching and encoding conversions. The
 * conversions hand the code units to platform/encoding, and nativeAsText combines two of them to
 * reread a kept file-system name as code page 932.
 */
#include "platform/string.h"

#include <algorithm>

#include "platform/encoding.h"

namespace s3d {

// Space and every C0 control, plus DEL and the C1 controls.
bool IsTrimmedUnit(char16_t c) { return c <= 0x20 || (c >= 0x7F && c <= 0x9F); }

String String::trimmed() const {
  size_type b = 0;
  size_type e = size();
  while (b < e && IsTrimmedUnit((*this)[b])) ++b;
  while (e > b && IsTrimmedUnit((*this)[e - 1])) --e;
  return String(std::u16string_view(*this).substr(b, e - b));
}

Array<String> String::split(char16_t separator) const {
  Array<String> tokens;
  if (empty()) return tokens;
  size_type start = 0;
  for (;;) {
    const size_type pos = find(separator, start);
    // The text after the last separator is always a token, so "a," gives "a" and an empty one.
    if (pos == npos) {
      tokens.emplace_back(std::u16string_view(*this).substr(start));
      return tokens;
    }
    tokens.emplace_back(std::u16string_view(*this).substr(start, pos - start));
    start = pos + 1;
  }
}

Array<String> String::splitBlanks() const {
  Array<String> tokens;
  const std::u16string_view v(*this);
  size_type i = 0;
  const size_type n = v.size();
  while (i < n) {
    while (i < n && (v[i] == u' ' || v[i] == u'\t')) ++i;
    if (i == n) break;
    const size_type start = i;
    while (i < n && v[i] != u' ' && v[i] != u'\t') ++i;
    tokens.emplace_back(v.substr(start, i - start));
  }
  return tokens;
}

bool String::startsWith(std::u16string_view prefix) const {
  // substr clamps, so a prefix longer than the text never matches.
  return std::u16string_view(*this).substr(0, prefix.size()) == prefix;
}

bool String::startsWith(char16_t c) const { return !empty() && front() == c; }

String::size_type String::indexOf(std::u16string_view text, size_type from) const {
  return find(text.data(), from, text.size());
}

String::size_type String::indexOf(char16_t c, size_type from) const { return find(c, from); }

std::string String::narrow() const { return encoding::encodeCP932(*this); }

std::string String::toUTF8() const { return encoding::encodeUTF8(*this); }

String String::FromUTF8(std::string_view utf8) { return String(encoding::decodeUTF8(utf8)); }

String String::FromCP932(std::string_view bytes) { return String(encoding::decodeCP932(bytes)); }

String String::FromNative(std::string_view bytes) { return String(encoding::decodeNative(bytes)); }

std::string String::toNative() const { return encoding::encodeNative(*this); }

String String::nativeAsText() const {
  // Units from U+DC80 to U+DCFF mark bytes that FromNative kept; toNative turns them back into
  // those bytes for the code page 932 decoding.
  const bool keepsBytes = std::any_of(begin(), end(), [](char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; });
  return keepsBytes ? FromCP932(toNative()) : *this;
}

}  // namespace s3d
