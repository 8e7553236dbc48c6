// Any bytes through the whole reading path: the document reader on a real file, and the two
// line parsers on the input taken as text. Nothing may crash, hang or grow without bound.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "mqo/reader.h"

namespace {

// One scratch file per process, removed when the fuzzer exits.
struct ScratchFile {
  std::string path = "/tmp/vantrel_mqo_fuzz_" + std::to_string(::getpid()) + ".mqo";
  ~ScratchFile() { ::unlink(path.c_str()); }
};

const std::string& scratchPath() {
  static const ScratchFile file;
  return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = scratchPath();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    if (written) {
      vantrel::MqoDocument document;
      document.path = s3d::String::FromNative(path);
      vantrel::readMqoDocument(document, s3d::TextReader(document.path));
    }
  }

  // the same bytes as one line of UTF-16 units, so any unit (lone surrogates too) reaches the parsers
  s3d::String line;
  for (std::size_t i = 0; i + 1 < size; i += 2) line.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  vantrel::parseFaceLine(line);
  vantrel::parseMaterialLine(line);
  vantrel::parseVec3(line);
  vantrel::parseKeyVec3(line);
  return 0;
}
