// The cutting figure of vantrel-bench: the worst seconds per megabyte of file over models whose
// faces have many corners.
#pragma once

#include <filesystem>

namespace vantrel::bench {

// Writes one-face models of 1k, 10k, 100k and 1M corners and a model of many 1,000-corner faces
// into folder, reads and converts each in cutting modes 1 and 2, and prints
// "cut.worst.s_per_mb <the largest seconds per MB>"; false when a model cannot be written or read.
bool printCutFigure(const std::filesystem::path& folder);

}  // namespace vantrel::bench
