// s3d::BinaryWriter: a file written in order through a 64 KiB buffer. Copies share the file,
// which is closed when the last copy is released (or by close()).
#pragma once

#include <memory>

#include "platform/string.h"

namespace s3d {

class BinaryWriter {
 public:
  BinaryWriter() = default;
  // Creates missing folders, then creates or truncates the file.
  explicit BinaryWriter(const String& path) { open(path); }

  bool open(const String& path);
  bool isOpened() const;
  // Appends the bytes; returns the number of bytes taken (0 when not open or after a failure).
  size_t write(const void* data, size_t size);
  // Flushes and closes; true when every write and the close succeeded.
  bool close();
  // True while nothing has failed so far (open, writes, flushes).
  bool ok() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace s3d
