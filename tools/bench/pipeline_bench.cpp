/*
 * Times the whole load, convert and PMD export path in child processes and prints its time,
 * processor time and peak resident size. The child, pipelineChild, prints "seconds peakKiB" on one
 * line; parsed turns that back into numbers and Best keeps the lowest of several runs. The
 * large-model figures alternate all-core and one-core children three times, the small-model
 * figures seven times, and the short-face figure takes a single run. Every printer returns false
 * as soon as one child exits with a failure.
 */
#include "tools/bench/pipeline_bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/binary_writer.h"
#include "pmd/export.h"
#include "convert/load_model.h"
#include "pmd/writer.h"
#include "tools/bench/self_child.h"

namespace vantrel::bench {
namespace {

// The peak resident size of this process's own memory since its exec, in KiB. The rusage a
// parent gets is no good here: a child started by posix_spawn is counted at least as big as the
// parent was when it started it.
long long ownPeakKib() {
  // VmHWM in /proc/self/status is the process's peak resident size in kB; 0 is returned when the
  // file or the line is missing.
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  long long kib = 0;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %lld kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

// "seconds peakKiB", as the child prints them
struct PipelineRun {
  double seconds = 0;
  double peakMb = 0;
};

// Worked example: "1.5 204800" gives 1.5 seconds and 204800 * 1024 / 1e6 = 209.7152 MB; the second
// strtod starts where the first stopped.
PipelineRun parsed(const std::string& out) {
  char* end = nullptr;
  PipelineRun run;
  run.seconds = std::strtod(out.c_str(), &end);
  run.peakMb = std::strtod(end, nullptr) * 1024.0 / 1e6;
  return run;
}

// The least seconds and the least processor time over runs of the child.
struct Best {
  double seconds = 0;
  double cpuSeconds = 0;
  bool any = false;

  void add(const ChildRun& run) {
    const double s = parsed(run.out).seconds;
    // The first run sets both values; later runs only lower them. The two minimums may come from
    // different runs.
    seconds = any ? std::min(seconds, s) : s;
    cpuSeconds = any ? std::min(cpuSeconds, run.cpuSeconds) : run.cpuSeconds;
    any = true;
  }
};

}  // namespace

int pipelineChild(const std::string& path, bool oneCore) {
  if (oneCore && !keepToOneCore()) return 1;
  const auto start = std::chrono::steady_clock::now();
  LoadOptions options;
  // Only the export path of the conversion is asked for.
  options.use = ConversionUse::exportOnly;
  ConvertedModel model;
  if (loadConvertedModel(s3d::String::FromNative(path), options, model).status != LoadStatus::loaded) return 1;
  const PreparedExport prepared = prepareExport(model, ExportOptions());
  // Writing to /dev/null keeps disk speed out of the figure while the whole PMD is still built and
  // written.
  s3d::BinaryWriter writer(u"/dev/null");
  if (prepared.failure || !writePmd(prepared.pmd, writer) || !writer.close()) return 1;
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  // The peak is read after the work, so it covers the whole run.
  std::printf("%.9f %lld\n", seconds.count(), ownPeakKib());
  return 0;
}

bool printPipelineFigures(const std::string& path, double fileMb) {
  // the best of a few runs in turn: the machine may be shared
  constexpr int kRuns = 3;
  double peakMb = 0;
  Best all;
  Best one;
  for (int run = 0; run < kRuns; ++run) {
    // All-core and one-core runs alternate, so a busy moment of the machine tends to touch both.
    const ChildRun onAll = runSelf({kPipelineChildFlag, path});
    const ChildRun onOne = runSelf({kPipelineChildFlag, path, "--one-core"});
    if (!onAll.ok || !onOne.ok) {
      std::fprintf(stderr, "vantrel-bench: the pipeline child failed\n");
      return false;
    }
    // The peak figure comes from the all-core runs only.
    peakMb = std::max(peakMb, parsed(onAll.out).peakMb);
    all.add(onAll);
    one.add(onOne);
  }
  std::printf("pipeline.peak_rss_mb %.1f\n", peakMb);
  std::printf("pipeline.peak_rss_per_file_mb %.2f\n", peakMb / fileMb);
  std::printf("pipeline.seconds %.3f\n", all.seconds);
  std::printf("pipeline.one_core.seconds %.3f\n", one.seconds);
  std::printf("pipeline.cpu_ratio %.3f\n", all.cpuSeconds / one.cpuSeconds);
  std::fflush(stdout);
  return true;
}

bool printSmallFigures(const std::string& path, double fileMb) {
  // Small runs are short, so more of them are taken to find the best.
  constexpr int kRuns = 7;
  double allWall = 0, allCpu = 0, oneWall = 0;
  for (int run = 0; run < kRuns; ++run) {
    const ChildRun onAll = runSelf({kPipelineChildFlag, path});
    const ChildRun onOne = runSelf({kPipelineChildFlag, path, "--one-core"});
    if (!onAll.ok || !onOne.ok) {
      std::fprintf(stderr, "vantrel-bench: the small pipeline child failed\n");
      return false;
    }
    // These are the parent's wall times, exec included, not the seconds the child prints.
    allWall = run == 0 ? onAll.wallSeconds : std::min(allWall, onAll.wallSeconds);
    allCpu = run == 0 ? onAll.cpuSeconds : std::min(allCpu, onAll.cpuSeconds);
    oneWall = run == 0 ? onOne.wallSeconds : std::min(oneWall, onOne.wallSeconds);
  }
  std::printf("small.file.mb %.1f\n", fileMb);
  std::printf("small.seconds %.4f\n", allWall);
  std::printf("small.one_core.seconds %.4f\n", oneWall);
  std::printf("small.wall_ratio %.3f\n", allWall / oneWall);
  // Processor time over wall time on all cores; 0.30 s over 0.25 s prints 1.200.
  std::printf("small.cpu_ratio %.3f\n", allCpu / allWall);
  std::fflush(stdout);
  return true;
}

bool printShortFaceFigures(const std::string& path, double fileMb) {
  const ChildRun run = runSelf({kPipelineChildFlag, path});
  if (!run.ok) {
    std::fprintf(stderr, "vantrel-bench: the short-face pipeline child failed\n");
    return false;
  }
  const PipelineRun figures = parsed(run.out);
  std::printf("short_faces.file.mb %.1f\n", fileMb);
  std::printf("short_faces.peak_rss_mb %.1f\n", figures.peakMb);
  std::printf("short_faces.peak_rss_per_file_mb %.2f\n", figures.peakMb / fileMb);
  std::printf("short_faces.seconds %.3f\n", figures.seconds);
  // Worked example: 2 s over 50 MB prints 4.000.
  std::printf("short_faces.s_per_100mb %.3f\n", figures.seconds / fileMb * 100.0);
  std::fflush(stdout);
  return true;
}

}  // namespace vantrel::bench
