// A temporary folder whose name holds spaces and Japanese characters, removed with the object.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/string.h"

namespace vantrel::test {

// Owns one folder created under the system temporary directory. If creation fails, `path_` stays
// empty and the destructor removes nothing. Copying is deleted so that two objects never remove
// the same folder.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel pmd モデル XXXXXX").string();
    // `mkdtemp` replaces the trailing XXXXXX in place, so `pattern` names the created folder only
    // when the call succeeds.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    // Errors go into `ignored` rather than being thrown, so a destructor never throws when the
    // folder is already gone or busy.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(const std::string& utf8Name) const { return path_ / utf8Name; }
  // The program's form of a path inside the folder.
  s3d::String string(const std::string& utf8Name) const {
    return s3d::String::FromUTF8(file(utf8Name).string());
  }

  void write(const std::string& utf8Name, const std::string& bytes) const {
    // The stream is a temporary, so it is closed at the end of this statement and the bytes are on
    // disk before the caller's next line. Binary mode writes them unchanged.
    std::ofstream(file(utf8Name), std::ios::binary) << bytes;
  }
  size_t entryCount() const {
    // Counts only the folder's direct entries, not what its subfolders hold.
    return static_cast<size_t>(
        std::distance(std::filesystem::directory_iterator(path_), std::filesystem::directory_iterator()));
  }

 private:
  std::filesystem::path path_;
};

inline std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vantrel::test
