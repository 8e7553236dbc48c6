// Any bytes through the whole reading path: the document reader on a real file, and the two
// line parsers on the input taken as text. Nothing may crash, hang or grow without bound; a
// line of plain ASCII parses from its bytes exactly as from its units.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "fuzz/scratch_file.h"
#include "mqo/line_parsers.h"
#include "mqo/reader.h"

namespace {

template <class T>
bool sameBits(std::span<const T> a, std::span<const T> b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}

bool sameBits(const vantrel::MqoFace& a, const vantrel::MqoFace& b) {
  return sameBits<std::int32_t>(a.vertexIndices, b.vertexIndices) && a.material == b.material &&
         sameBits<s3d::Vec2>(a.uvs, b.uvs) && a.uid == b.uid && sameBits<double>(a.crs, b.crs);
}

// The byte scanners against the unit scanners over the same ASCII text.
void compareBytesWithUnits(std::string_view bytes) {
  const s3d::String units(bytes.begin(), bytes.end());
  vantrel::MqoFaces fromBytes;
  vantrel::MqoFaces fromUnits;
  vantrel::appendFaceTrimmed(fromBytes, vantrel::trimView(bytes));
  vantrel::appendFaceTrimmed(fromUnits, vantrel::trimView(std::u16string_view(units)));
  if (!sameBits(fromBytes[0], fromUnits[0])) std::abort();
  const s3d::Vec3 a = vantrel::parseVec3Trimmed(vantrel::trimView(bytes));
  const s3d::Vec3 b = vantrel::parseVec3Trimmed(vantrel::trimView(std::u16string_view(units)));
  if (std::memcmp(&a, &b, sizeof a) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vantrel::fuzz::ScratchFile input("vantrel_mqo_fuzz");
  if (input.write(data, size)) {
    vantrel::MqoDocument document;
    document.path = s3d::String::FromNative(input.path());
    vantrel::readMqoDocument(document, s3d::TextReader(document.path));
  }

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (std::size_t at = 0; at < size;) {
    const std::size_t end = std::min(bytes.find('\n', at), size);
    const std::string_view one = bytes.substr(at, end - at);
    if (s3d::encoding::asciiPrefixLength(one) == one.size()) compareBytesWithUnits(one);
    at = end + 1;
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
