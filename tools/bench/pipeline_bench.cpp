#include "tools/bench/pipeline_bench.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/binary_writer.h"
#include "pmd/export.h"
#include "pmd/load_model.h"
#include "pmd/writer.h"
#include "tools/bench/self_child.h"

namespace vantrel::bench {

int pipelineChild(const std::string& path, bool oneCore) {
  if (oneCore && !keepToOneCore()) return 1;
  const auto start = std::chrono::steady_clock::now();
  LoadOptions options;
  options.use = ConversionUse::exportOnly;
  ConvertedModel model;
  if (loadConvertedModel(s3d::String::FromNative(path), options, model).status != LoadStatus::loaded) return 1;
  const PreparedExport prepared = prepareExport(model, ExportOptions());
  s3d::BinaryWriter writer(u"/dev/null");
  if (prepared.failure || !writePmd(prepared.pmd, writer) || !writer.close()) return 1;
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::printf("%.9f\n", seconds.count());
  return 0;
}

bool printPipelineFigures(const std::string& path, double fileMb) {
  const ChildRun all = runSelf({kPipelineChildFlag, path});
  const ChildRun one = runSelf({kPipelineChildFlag, path, "--one-core"});
  if (!all.ok || !one.ok) {
    std::fprintf(stderr, "vantrel-bench: the pipeline child failed\n");
    return false;
  }
  std::printf("pipeline.peak_rss_mb %.1f\n", all.peakMb);
  std::printf("pipeline.peak_rss_per_file_mb %.2f\n", all.peakMb / fileMb);
  std::printf("pipeline.seconds %.3f\n", std::strtod(all.out.c_str(), nullptr));
  std::printf("pipeline.one_core.seconds %.3f\n", std::strtod(one.out.c_str(), nullptr));
  std::printf("pipeline.cpu_ratio %.3f\n", all.cpuSeconds / one.cpuSeconds);
  std::fflush(stdout);
  return true;
}

}  // namespace vantrel::bench
