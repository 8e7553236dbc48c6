// Names holding characters of code page 932's user-defined area (lead bytes F0 to F9, read as
// U+E000 to U+E757): written as Windows writes them, but some PMD readers (three.js's
// MMDLoader) refuse the whole model for them, and they mostly come from a file written in
// another code page (Korean CP949) read as code page 932.
#pragma once

#include "convert/notice.h"
#include "pmd/pmd_data.h"

namespace vantrel {

// One notice naming the first bone, else the first material texture, that holds one.
Array<Notice> userDefinedAreaWarnings(const PmdData& pmd);

}  // namespace vantrel
