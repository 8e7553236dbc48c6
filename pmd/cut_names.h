// Names and comments longer than their fields of the PMD file: the writer cuts them, the
// export says so and writes them as before.
#pragma once

#include "convert/notice.h"
#include "pmd/pmd_data.h"

namespace vantrel {

// One notice per kind of name that was cut (model names, bone names, display-frame names,
// rigid-body names, comments), counting them and showing the first; then one for bones that
// end with one name after the cut, which motions and the settings file cannot tell apart.
Array<Notice> cutNameWarnings(const PmdData& pmd);

}  // namespace vantrel
