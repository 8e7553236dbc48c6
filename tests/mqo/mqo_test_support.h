// Helpers of the MQO tests: documents written to real files and read back.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "mqo/reader.h"

namespace vantrel::test {

// A fresh path in the test's temporary folder.
std::string tempFile(std::string_view stem);
// Writes bytes to a fresh file and opens a reader on it.
s3d::TextReader readerOver(std::string_view bytes);
// Reads bytes as a document; the result of readMqoDocument.
bool readBytes(std::string_view bytes, MqoDocument& document);
std::string fileBytes(const std::string& path);
std::string fixturePath(std::string_view name);
// Text as UTF-8, for messages.
std::string utf8(const String& s);

// Equal, with NaN equal to NaN (ParseFloat reads "nan").
inline bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
inline bool same(const ColorF& a, const ColorF& b) {
  return same(a.r, b.r) && same(a.g, b.g) && same(a.b, b.b) && same(a.a, b.a);
}
inline bool same(const Vec2& a, const Vec2& b) { return same(a.x, b.x) && same(a.y, b.y); }
inline bool same(const Vec3& a, const Vec3& b) { return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z); }
template <class List>
bool sameList(const List& a, const List& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!same(a[i], b[i])) return false;
  }
  return true;
}

}  // namespace vantrel::test
