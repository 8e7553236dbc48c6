// What a PMD file can hold: counts and field widths.
#pragma once

#include "pmd/pmd_data.h"
#include "convert/notice.h"

namespace vantrel {

// A bone's number is 16 bits in the file.
constexpr size_t kMaxPmdBones = 65535;

// Empty when every count and every value fits its field of the file; otherwise the first
// value that does not, naming the limit, in English and in Japanese.
Optional<Notice> checkPmdLimits(const PmdData& pmd);

// The first check of checkPmdLimits, on the number of vertices alone.
Optional<Notice> checkVertexCount(size_t vertices);

}  // namespace vantrel
