// The system's reason for a failed file operation, for the command's line and the popup's.
#pragma once

#include "convert/notice.h"

namespace vantrel {

// English: the system's own text for the error number ("No space left on device"). Japanese:
// the words for the reasons users meet (「ディスクがいっぱいです」), else the system's text.
Notice systemReason(int error);

// Why a file could not be opened or read: the system's reason where it gave one
// ("Input/output error"), else the reader's ("not a regular file").
Notice readReason(s3d::FileSystem::ReadError error, int systemError);

// "cannot read m.mqo: this system's iconv cannot convert code page 932 (CP932)": what needed
// code page 932 and could not have it; with the system's reason when iconv_open gave one
// ("Too many open files").
Notice noCodePage932(const String& what, int systemError);

}  // namespace vantrel
