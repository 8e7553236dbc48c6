// Any bytes through the whole path of vantrel-convert: the file read once as an MQO document
// with the command's refusals, converted in all three cutting modes (single- and double-sided)
// through the load's conversion, built into PMD data, checked as an export is checked and
// written, into memory rather than onto the disk. Nothing may crash, hang or grow without bound.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "fuzz/scratch_file.h"
#include "pmd/export.h"
#include "pmd/limits.h"
#include "convert/load_model.h"
#include "pmd/writer.h"

namespace {

// The output lives in memory only, one file per process.
struct MemoryFile {
  int fd = ::memfd_create("vantrel_convert_fuzz_output", MFD_CLOEXEC);
  ~MemoryFile() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vantrel::fuzz::ScratchFile input("vantrel_convert_fuzz");
  static const MemoryFile output;
  if (!input.write(data, size) || output.fd < 0) return 0;

  // as vantrel-convert asks
  vantrel::LoadOptions options;
  options.use = vantrel::ConversionUse::exportOnly;
  options.objectLimit = vantrel::kMaxPmdBones;
  vantrel::MqoDocument read;
  if (vantrel::readModelDocument(s3d::String::FromNative(input.path()), options, read).status !=
      vantrel::LoadStatus::loaded)
    return 0;

  const s3d::String outputPath = s3d::String::FromNative("/proc/self/fd/" + std::to_string(output.fd));
  for (int cutting = 0; cutting < 3; ++cutting) {
    options.cutting = cutting;
    options.doubleSided = cutting == 1;
    // the first two keep the document, as the application's load does; the last (the command's
    // default mode) frees it as the command's does
    vantrel::ConvertedModel model;
    const vantrel::LoadResult converted = cutting < 2 ? vantrel::convertReadDocument(read, options, model)
                                                      : vantrel::convertReadDocument(std::move(read), options, model);
    if (converted.status != vantrel::LoadStatus::loaded) return 0;
    if (vantrel::vertexLimitRefusal(model)) continue;
    const vantrel::PreparedExport prepared = vantrel::prepareExport(model, vantrel::ExportOptions{});
    if (vantrel::exportRefusal(prepared)) continue;
    s3d::BinaryWriter writer(outputPath);
    vantrel::writePmd(prepared.pmd, writer);
  }
  return 0;
}
