// The input of a fuzz target as a real file on disk, which is what the readers open.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vantrel::fuzz {

// One scratch file per process, removed when the fuzzer exits.
class ScratchFile {
 public:
  explicit ScratchFile(const char* name)
      : path_("/tmp/" + std::string(name) + "_" + std::to_string(::getpid()) + ".mqo") {}
  ~ScratchFile() { ::unlink(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& path() const { return path_; }

  // The file holds exactly data afterwards; false when it could not be written whole.
  bool write(const std::uint8_t* data, std::size_t size) const {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
  }

 private:
  std::string path_;
};

}  // namespace vantrel::fuzz
