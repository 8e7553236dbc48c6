// The pipeline figures of vantrel-bench: vantrel-convert's whole path in a child of its own.
#pragma once

#include <string>

namespace vantrel::bench {

constexpr const char* kPipelineChildFlag = "--pipeline-child";

// The child's job: reads, converts, builds and writes the model at path to /dev/null as
// vantrel-convert does with its default options, but without the PMD limits (a big model
// must get through to be measured). With oneCore it first keeps itself to one core.
int pipelineChild(const std::string& path, bool oneCore);

// Runs the child on all the cores this process may use and on one, three times in turn, and
// prints (the best of the runs) its peak
// resident size ("pipeline.peak_rss_mb", and over the file's size), its seconds on all cores
// and on one, and "pipeline.cpu_ratio": its processor time on all cores over that on one.
// False when a child failed.
bool printPipelineFigures(const std::string& path, double fileMb);

// The whole path on a small model (what users mostly have), whole child processes, the best of
// a few runs: "small.cpu_ratio", its processor time on all cores over its wall time (near 1 when
// no thread is busy for nothing), and its wall time on all cores and on one. False when a child
// failed.
bool printSmallFigures(const std::string& path, double fileMb);

// The whole path on the short-face-line model at path: its peak resident size, over the file's
// size, and its seconds. False when the child failed.
bool printShortFaceFigures(const std::string& path, double fileMb);

}  // namespace vantrel::bench
