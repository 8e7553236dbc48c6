// The side files an export may read beside the model: the settings file (base path + ".xml")
// and the comment files (base path + "_ja.txt" / "_en.txt"). One that was asked for but does
// not exist is left out with a warning; one that exists but cannot be used fails the export,
// so that nothing is written without what the user asked for.
#pragma once

#include "pmd/export.h"

namespace vantrel {

// Applies to prepared.pmd the side files that options ask for, in the export's order (settings,
// then the Japanese and the English comment), listing each in prepared.sideFiles. A missing file
// adds a warning; an unusable one sets prepared.failure and ends the reading there.
void applySideFiles(PreparedExport& prepared, const String& basePath, const ExportOptions& options);

}  // namespace vantrel
