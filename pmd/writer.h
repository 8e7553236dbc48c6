// The PMD file writer.
#pragma once

#include <string>

#include "platform/binary_writer.h"
#include "pmd/pmd_data.h"

namespace vantrel {

// Fills width bytes of field with the text in code page 932, zero-filled. With keepLastByte the
// text takes at most width - 1 bytes; a cut never leaves half a double-byte character.
// True when the whole text fitted.
bool encodeFixedName(s3d::uint8* field, int32 width, bool keepLastByte, const String& text);

// What encodeFixedName puts in a field of width: the bytes before the first zero, and whether
// the whole text fitted.
struct FixedName {
  std::string bytes;
  bool fitted = true;
};
FixedName fixedName(const String& text, int32 width, bool keepLastByte);

// Writes every section in order; false when any write did not take all its bytes (a writer
// that did not open takes none). The caller still has to check the writer's close.
bool writePmd(const PmdData& pmd, s3d::BinaryWriter writer);

}  // namespace vantrel
