// The system's reason for a failed file operation, for the command's line and the popup's.
#pragma once

#include "pmd/notice.h"

namespace vantrel {

// English: the system's own text for the error number ("No space left on device"). Japanese:
// the words for the reasons users meet (「ディスクがいっぱいです」), else the system's text.
Notice systemReason(int error);

}  // namespace vantrel
