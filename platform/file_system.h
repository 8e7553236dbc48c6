// File-system paths. Both "/" and "\" separate components (MQO files made on Windows
// write texture names with "\"). A path that does not exist exactly is also looked up
// component by component without regard to letter case, as a Windows file system would.
#pragma once

#include <string>

#include "platform/string.h"

namespace s3d::FileSystem {

// The folder holding path, with its trailing "/"; a relative path is first made absolute
// against the working folder; for a path ending in a separator, the folder above it;
// "" for an empty path.
String ParentPath(const String& path);
// Last component without its last extension ("a.b" for "/m/a.b.mqo").
String BaseName(const String& path);
// Last component ("a.b.mqo").
String FileName(const String& path);
// True when a file or folder of that name exists (exactly, or by the case-insensitive match).
bool Exists(const String& path);
// True when path names a regular file (found as Resolve finds it, its links followed); the
// file is not opened.
bool IsRegularFile(const String& path);
// The existing path that path names (exact first, then case-insensitive); empty when none.
Optional<String> Resolve(const String& path);
// True when writing to written (named exactly, its links followed) would replace the file that
// read names (found as Resolve finds it): the same device and inode, or, where neither exists
// yet, the same absolute path.
bool SameFile(const String& written, const String& read);
enum class ReadError { none, missing, notRegularFile, tooLarge, cannotRead, outOfMemory, permissionDenied };

struct FileBytes {
  Optional<std::string> bytes;  // set exactly when error is none
  ReadError error = ReadError::none;
};

// A file opened for reading by OpenRegularFile: the descriptor (the caller closes it) and its
// size, or the error with fd -1.
struct OpenedFile {
  int fd = -1;
  uint64 size = 0;
  ReadError error = ReadError::none;
};

// Opens the regular file that path names (found as Resolve finds it) for reading. Whether it is
// a regular file is decided on the opened descriptor, opened without blocking, so a FIFO or a
// device is refused and never waited on or read.
OpenedFile OpenRegularFile(const String& path);

// The whole content of the regular file that path names (found as Resolve finds it), when it
// holds at most maxBytes. Whether it is a regular file is decided on the opened descriptor,
// opened without blocking, so a FIFO or a device is refused and never waited on or read.
FileBytes ReadFile(const String& path, uint64 maxBytes);
// "no such file", "not a regular file", "too large", "cannot be read", "not enough memory",
// "permission denied".
const char* Describe(ReadError error);
// Full path of the running executable.
String ModulePath();

}  // namespace s3d::FileSystem
