// Any bytes through the whole path of vantrel-convert: the file read as an MQO document,
// converted in all three cutting modes (single- and double-sided), built into PMD data, checked
// against the PMD limits and written, into memory rather than onto the disk. Nothing may
// crash, hang or grow without bound.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "pmd/export.h"
#include "pmd/limits.h"
#include "pmd/load_model.h"
#include "pmd/writer.h"

namespace {

// One scratch input per process, removed when the fuzzer exits; the output goes to a file
// that lives in memory only.
struct Scratch {
  std::string input = "/tmp/vantrel_convert_fuzz_" + std::to_string(::getpid()) + ".mqo";
  int output = ::memfd_create("vantrel_convert_fuzz_output", MFD_CLOEXEC);
  ~Scratch() {
    ::unlink(input.c_str());
    if (output >= 0) ::close(output);
  }
};

const Scratch& scratch() {
  static const Scratch files;
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Scratch& files = scratch();
  std::FILE* f = std::fopen(files.input.c_str(), "wb");
  if (f == nullptr) return 0;
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  if (!written || files.output < 0) return 0;

  const s3d::String input = s3d::String::FromNative(files.input);
  const s3d::String output = s3d::String::FromNative("/proc/self/fd/" + std::to_string(files.output));
  for (int cutting = 0; cutting < 3; ++cutting) {
    vantrel::LoadOptions options;
    options.cutting = cutting;
    options.doubleSided = cutting == 1;
    options.use = vantrel::ConversionUse::exportOnly;
    vantrel::ConvertedModel model;
    vantrel::MqoDocument document;
    if (vantrel::loadConvertedModel(input, options, model, document).status != vantrel::LoadStatus::loaded) return 0;
    const vantrel::PreparedExport prepared = vantrel::prepareExport(model, vantrel::ExportOptions{});
    if (vantrel::checkPmdLimits(prepared.pmd)) continue;
    s3d::BinaryWriter writer(output);
    vantrel::writePmd(prepared.pmd, writer);
  }
  return 0;
}
