// The line parsers: over an already trimmed view for the chunk readers' hot loops, and over a
// whole line.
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

// The same over a whole line, trimmed first.
Vec3 parseVec3(const String& line);
Vec3 parseKeyVec3(const String& line);
MqoFaceValues parseFaceLine(const String& line);
MqoMaterial parseMaterialLine(const String& line);

}  // namespace vantrel
