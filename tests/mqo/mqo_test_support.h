// Helpers of the MQO tests: documents written to real files and read back.
#pragma once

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

}  // namespace vantrel::test
