// A fresh folder under the system's temporary folder, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/string.h"

namespace vantrel::test {

// Number of entries directly inside a folder.
inline size_t entryCount(const std::filesystem::path& folder) {
  return static_cast<size_t>(
      std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

// A folder name with spaces and Japanese characters, as users' model folders often have.
inline constexpr std::string_view kSpacedJapanesePrefix = "vantrel pmd モデル ";

class TempDir {
 public:
  // The folder's name starts with prefix.
  explicit TempDir(std::string_view prefix = "vantrel-test-") {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // A name (UTF-8) inside the folder.
  std::filesystem::path file(std::string_view name) const { return path_ / std::filesystem::path(name); }
  // The program's form of the folder, or of a name inside it.
  s3d::String str(std::string_view name = {}) const {
    return s3d::String::FromUTF8((name.empty() ? path_ : file(name)).string());
  }
  // Writes the bytes to a file inside the folder (creating folders on the way); its UTF-8 path.
  std::string write(std::string_view name, std::string_view bytes) const {
    const std::filesystem::path p = file(name);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }
  size_t entryCount() const { return test::entryCount(path_); }

 private:
  std::filesystem::path path_;
};

inline std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vantrel::test
