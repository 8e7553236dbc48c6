/*
 * Test helpers that write byte strings to real temporary files, open readers on them and read
 * documents from them, plus path and text conversions for messages.
 */
#include "tests/mqo/mqo_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace vantrel::test {

std::string tempFile(std::string_view stem) {
  // The process id and a rising counter keep names apart both within a run and between test
  // processes sharing the folder.
  static int counter = 0;
  return ::testing::TempDir() + "vantrel_mqo_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" +
         std::string(stem);
}

s3d::TextReader readerOver(std::string_view bytes) {
  const std::string path = tempFile("doc.mqo");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  s3d::TextReader reader(s3d::String::FromUTF8(path));
  ::unlink(path.c_str());  // the open file stays readable
  return reader;
}

bool readBytes(std::string_view bytes, MqoDocument& document) { return readMqoDocument(document, readerOver(bytes)); }

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// VANTREL_FIXTURES_DIR comes from the build, not from this code.
std::string fixturePath(std::string_view name) { return std::string(VANTREL_FIXTURES_DIR) + "/mqo/" + std::string(name); }

std::string utf8(const String& s) { return s.toUTF8(); }

}  // namespace vantrel::test
