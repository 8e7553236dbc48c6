// Any bytes through the whole reading path: the document reader on a real file, and the two
// line parsers on the input taken as text. Nothing may crash, hang or grow without bound.
#include <cstddef>
#include <cstdint>

#include "fuzz/scratch_file.h"
#include "mqo/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vantrel::fuzz::ScratchFile input("vantrel_mqo_fuzz");
  if (input.write(data, size)) {
    vantrel::MqoDocument document;
    document.path = s3d::String::FromNative(input.path());
    vantrel::readMqoDocument(document, s3d::TextReader(document.path));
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
