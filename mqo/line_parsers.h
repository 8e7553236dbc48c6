// The line parsers over an already trimmed view, for the chunk readers' hot loops.
#pragma once

#include "mqo/document.h"
#include "mqo/line_scan.h"

namespace vantrel {

// The line's units, or its bytes when it is plain ASCII.
Vec3 parseVec3Trimmed(TextView line);
Vec3 parseVec3Trimmed(std::string_view line);
Vec3 parseKeyVec3Trimmed(TextView line);
// Appends the face of a face line to faces.
void appendFaceTrimmed(MqoFaces& faces, TextView line);
void appendFaceTrimmed(MqoFaces& faces, std::string_view line);
MqoMaterial parseMaterialTrimmed(TextView line);

}  // namespace vantrel
