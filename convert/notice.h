// What a load or an export tells the user beyond success: vantrel-convert prints the English
// line on stderr ("vantrel-convert: …" for a failure, "vantrel-convert: warning: …" for something
// left out), the application shows the Japanese text in a popup.
#pragma once

#include "platform/file_system.h"
#include "platform/parse.h"
#include "platform/string.h"
#include "platform/types.h"

namespace vantrel {

using s3d::String;

struct Notice {
  String english;
  String japanese;  // may hold a second line ("\n") for the example
};

// A count or an index in a notice's text.
inline String decimal(s3d::int64 n) { return s3d::ToString(n); }
inline String decimal(size_t n) { return decimal(static_cast<s3d::int64>(n)); }

// A name from the user's file, quoted whole for vantrel-convert's line.
inline String quoted(const String& name) { return u"\"" + name + u"\""; }

// A name from the user's file quoted in a popup, cut so that the line stays on screen.
inline String popupQuote(const String& name) {
  constexpr size_t kMax = 32;
  if (name.size() <= kMax) return quoted(name);
  // never half of a surrogate pair
  const size_t cut = (name[kMax - 1] >= 0xD800 && name[kMax - 1] <= 0xDBFF) ? kMax - 1 : kMax;
  return u"\"" + String(std::u16string_view(name).substr(0, cut)) + u"…\"";
}

// Why a file cannot be read, as a popup says it: 「ファイルがありません」, 「通常のファイルではありません」, ...
inline String japaneseReadProblem(s3d::FileSystem::ReadError error) {
  using s3d::FileSystem::ReadError;
  switch (error) {
    case ReadError::missing: return u"ファイルがありません";
    case ReadError::notRegularFile: return u"通常のファイルではありません";
    case ReadError::tooLarge: return u"ファイルが大きすぎます";
    case ReadError::outOfMemory: return u"メモリが足りません";
    case ReadError::permissionDenied: return u"読み取りの権限がありません";
    case ReadError::none:
    case ReadError::cannotRead: break;
  }
  return u"ファイルを読めません";
}

// "not enough memory to " + what: a std::bad_alloc while loading, converting or exporting.
inline Notice notEnoughMemory(const String& what) { return {u"not enough memory to " + what, u"メモリが足りません"}; }

}  // namespace vantrel
