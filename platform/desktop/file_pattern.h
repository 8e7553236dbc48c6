// File-name patterns of the dialogs, matched against a name's bytes: a name from a Windows
// archive (Shift-JIS) must be listed under "*.mqo" although it is not UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

namespace s3d::desktop {

// The patterns of a filter as Windows writes them ("*.mqo;*.MQX"), trimmed, without empty ones;
// "*.*" (every file on Windows, names without a dot too) becomes "*". Never empty.
Array<std::string> SplitFilePatterns(std::string_view patterns);

// '*' any run of bytes, '?' one byte, every other byte itself with ASCII letters in either case
// (Windows matches "*.mqo" against "BOX.MQO").
bool MatchesFilePattern(std::string_view pattern, std::string_view name);

}  // namespace s3d::desktop
