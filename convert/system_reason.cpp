/*
 * Turns a failed operation's error number or read failure into a Notice with English and Japanese
 * text. systemReason pairs the system's English description with a Japanese phrase from
 * japaneseReason, and uses the English for both when no phrase is known. readReason and
 * noCodePage932 both defer to systemReason whenever they are given a nonzero system error number.
 */
#include "convert/system_reason.h"

#include <cerrno>
#include <cstring>

namespace vantrel {
namespace {

// Some numbers share one phrase (EACCES with EPERM, EMFILE with ENFILE); any other number gives
// nullptr, which systemReason replaces with the English text.
const char16_t* japaneseReason(int error) {
  switch (error) {
    case ENOSPC: return u"ディスクがいっぱいです";
    case EDQUOT: return u"ディスクの使用量が上限に達しました";
    case EACCES:
    case EPERM: return u"書き込みの権限がありません";
    case EROFS: return u"読み取り専用のファイルシステムです";
    case ENOENT: return u"フォルダーがありません";
    case ENOTDIR: return u"パスの途中にフォルダーでないものがあります";
    case EISDIR: return u"フォルダーです";
    case ENAMETOOLONG: return u"名前が長すぎます";
    case ELOOP: return u"シンボリックリンクが多すぎます";
    case EFBIG: return u"ファイルが大きすぎます";
    case EIO: return u"入出力エラー";
    case EMFILE:
    case ENFILE: return u"開いているファイルが多すぎます";
    default: return nullptr;
  }
}

}  // namespace

Notice systemReason(int error) {
  // the English text whatever the locale (strerror would follow LC_MESSAGES)
  const char* text = ::strerrordesc_np(error);
  // When strerrordesc_np gives no text, the English is "error " followed by the decimal number,
  // for example "error 9999".
  const String english = text != nullptr ? String::FromUTF8(text) : u"error " + decimal(static_cast<s3d::int64>(error));
  const char16_t* japanese = japaneseReason(error);
  return {english, japanese != nullptr ? String(japanese) : english};
}

Notice readReason(s3d::FileSystem::ReadError error, int systemError) {
  if (error == s3d::FileSystem::ReadError::cannotRead && systemError != 0) return systemReason(systemError);
  return {String::FromUTF8(s3d::FileSystem::Describe(error)), japaneseReadProblem(error)};
}

Notice noCodePage932(const String& what, int systemError) {
  if (systemError != 0) {
    const Notice why = systemReason(systemError);
    return {what + u": " + why.english, why.japanese};
  }
  return {what + u": this system's iconv cannot convert code page 932 (CP932)",
          u"この環境ではコードページ932 (Shift_JIS) を変換できません"};
}

}  // namespace vantrel
