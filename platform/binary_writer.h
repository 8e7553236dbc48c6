// s3d::BinaryWriter: a file written in order through a 64 KiB buffer. Copies share the file,
// which is closed when the last copy is released (or by close()).
#pragma once

#include <memory>

#include "platform/string.h"

namespace s3d {

// Where openReplacing keeps the new file until it is complete.
enum class ReplacingTemporary {
  // an unnamed O_TMPFILE file in the target's folder, linked in only when complete; a
  // named one (below) where the file system lacks O_TMPFILE
  unnamedWhereSupported,
  // a hidden name beside the target, removed again by any signal that ends the process
  named,
};

class BinaryWriter {
 public:
  BinaryWriter() = default;
  // Creates missing folders, then creates or truncates the file.
  explicit BinaryWriter(const String& path) { open(path); }

  bool open(const String& path);
  // Writes to a new temporary file in the target's folder; close() puts it in the target's
  // place only when every write, flush and the close succeeded, else drops it. A writer
  // whose last copy goes without a successful close() drops it too: the target is never
  // left half written, and an existing one stays as it was. The target's folder is opened
  // once, as a descriptor, right after the missing folders are made: every later look at the
  // target and the final link or rename go through it, so what is checked is where the file
  // goes. A target that is a symbolic link is replaced where the link points (followed from
  // its own folder), so the link stays; one that reaches no regular file (a pipe through
  // /dev/stdout) is refused. Folders created for the target are removed again when the file
  // is not written, and, with the temporary file, by a signal that ends the process.
  bool openReplacing(const String& path, ReplacingTemporary temporary = ReplacingTemporary::unnamedWhereSupported);
  // Replacing mode: files the new file must never take the place of. Right before close()
  // would put it in place (the writing done) it asks the system whether the target, as the
  // target's folder holds it then, is one of them (the same device and inode, or, where
  // neither exists, the same name in the same folder); if so, it fails and drops the new file.
  void neverReplace(Array<String> paths);
  // The index in neverReplace's list of the file that close() found the target to be.
  Optional<size_t> refusedFor() const;
  // The system's error number (errno) of the first failure of open, a write or close; 0 when
  // nothing failed or when the system reported nothing (a target that is no regular file, or
  // one of the files never to be replaced).
  int error() const;
  bool isOpened() const;
  // Appends the bytes; returns the number of bytes taken (0 when not open or after a failure).
  size_t write(const void* data, size_t size);
  // Flushes and closes (and, in the replacing mode, puts the file in place); true when every
  // write, flush and the close succeeded. A second call gives the first one's result.
  bool close();
  // True while nothing has failed so far (open, writes, flushes).
  bool ok() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace s3d
