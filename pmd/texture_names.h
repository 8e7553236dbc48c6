// Texture names a PMD reader cannot use as written: the export says so and writes them as before.
#pragma once

#include "convert/notice.h"
#include "pmd/pmd_data.h"

namespace vantrel {

// One notice for the names cut to the material's 20-byte texture field, one for the names
// with a folder, an absolute path or a drive letter (a PMD reader looks for the texture beside
// the PMD file); each counts the distinct names and shows the first.
Array<Notice> textureNameWarnings(const PmdData& pmd);

}  // namespace vantrel
