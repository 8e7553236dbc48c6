/*
 * Times the conversion of one MQO file in three cut modes, reading a fresh document for each, and
 * prints each mode's seconds and their ratio to a read time the caller measured.
 */
#include "tools/bench/convert_bench.h"

#include <chrono>
#include <cstdio>

#include "convert/convert_document.h"
#include "convert/converted_model.h"
#include "mqo/reader.h"

namespace vantrel::bench {

void printConvertFigures(const s3d::String& mqoPath, double readSeconds) {
  const char16_t* const modes[] = {u"cut00", u"cut01", u"cut02"};
  for (int mode = 0; mode < 3; ++mode) {
    // a fresh read each time, so no mode converts a document that another has touched
    MqoDocument document;
    document.clear();
    document.path = mqoPath;
    // A failed read returns at once, so later modes print nothing, while figures already printed
    // stay.
    if (!readMqoDocument(document, s3d::TextReader(mqoPath))) {
      std::fprintf(stderr, "convert: cannot read %s\n", mqoPath.toUTF8().c_str());
      return;
    }
    ConvertedModel model;
    // Only convertDocument is timed; the read above is left out.
    const auto start = std::chrono::steady_clock::now();
    convertDocument(model, document, 1.0, {s3d::String(modes[mode])});
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("convert.mode%d.seconds %.3f\n", mode, seconds.count());
    std::printf("convert.mode%d.ratio %.3f\n", mode, seconds.count() / readSeconds);
    // Flushing after each mode puts its figures out before the next mode begins.
    std::fflush(stdout);
  }
}

}  // namespace vantrel::bench
