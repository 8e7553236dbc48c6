/*
 * Writes flower-shaped models into the folder, one at a time, and reads and converts each in the
 * modes "cut01" and "cut02". It keeps the worst seconds per megabyte over all models and modes,
 * and prints it as one figure. Each model is removed once both modes are timed, before the next
 * model is written. A model that cannot be written or read ends the run with false, before any
 * figure is printed.
 */
#include "tools/bench/cut_bench.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "convert/convert_document.h"
#include "convert/converted_model.h"
#include "mqo/reader.h"
#include "tools/bench/model_generator.h"

namespace vantrel::bench {
namespace {

// Face count and corners per face of one generated model; the list below pairs them as {faces,
// corners}.
struct CutModel {
  std::size_t faces;
  std::size_t corners;
};

// the seconds of reading and converting the file once in the mode; negative when it cannot be read
double loadSeconds(const s3d::String& path, const char16_t* mode) {
  // The clock starts before the document exists, so the figure covers reading and conversion
  // together.
  const auto start = std::chrono::steady_clock::now();
  MqoDocument document;
  document.path = path;
  // -1 is the failure mark that the caller tests with seconds < 0.
  if (!readMqoDocument(document, s3d::TextReader(path))) return -1;
  ConvertedModel model;
  convertDocument(model, document, 1.0, {s3d::String(mode)});
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

bool printCutFigure(const std::filesystem::path& folder) {
  // The first four models grow the one face's corners tenfold; the last spreads 200,000 corners
  // over 200 faces.
  const CutModel models[] = {{1, 1000}, {1, 10000}, {1, 100000}, {1, 1000000}, {200, 1000}};
  double worst = 0;
  for (const CutModel& m : models) {
    const std::string path = (folder / ("cut-" + std::to_string(m.faces) + "x" + std::to_string(m.corners) + ".mqo")).string();
    GeneratedModel info;
    if (!writeFlowerModel(path, m.faces, m.corners, info)) {
      std::fprintf(stderr, "vantrel-bench: cannot write %s\n", path.c_str());
      return false;
    }
    // Megabytes here are 10^6 bytes, so 40,000,000 bytes gives 40.0.
    const double mb = static_cast<double>(info.bytes) / 1e6;
    for (const char16_t* mode : {u"cut01", u"cut02"}) {
      const double seconds = loadSeconds(s3d::String::FromUTF8(path), mode);
      if (seconds < 0) {
        std::fprintf(stderr, "vantrel-bench: cannot read %s\n", path.c_str());
        return false;
      }
      // The figure is a ratio, not a total: 0.8 s over 40 MB is 0.02, and it outranks 0.5 s over 2
      // MB (0.25) only if larger.
      if (seconds / mb > worst) worst = seconds / mb;
    }
    std::filesystem::remove(path);
  }
  std::printf("cut.worst.s_per_mb %.3f\n", worst);
  std::fflush(stdout);
  return true;
}

}  // namespace vantrel::bench
