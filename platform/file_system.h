// File-system paths as the system reads them: only "/" separates folders ("\" is a byte of a
// name, the second byte of ソ or 表 in a Shift-JIS name from a Windows archive), and ".." is left
// in for the kernel, which takes it after following the link before it; no function here
// removes it by the text. A path that does not exist exactly is also looked up component by
// component without regard to letter case, as a Windows file system would.
#pragma once

#include <string>

#include "platform/string.h"

namespace s3d::FileSystem {

// The folder holding path, with its trailing "/": the path up to its last component, a relative
// one made absolute against the working folder, doubled "/" and "." components dropped, ".."
// kept ("/m/lnk/../" for "/m/lnk/../a.mqo"). For a path ending in "/", the folder above it; for
// one ending in "..", that folder's ".."; "" for an empty path.
String ParentPath(const String& path);
// Last component without its last extension ("a.b" for "/m/a.b.mqo").
String BaseName(const String& path);
// Last component ("a.b.mqo"), everything after the last "/".
String FileName(const String& path);
// True when a file or folder of that name exists (exactly, or by the case-insensitive match).
bool Exists(const String& path);
// True when path names a regular file (found as Resolve finds it, its links followed); the
// file is not opened.
bool IsRegularFile(const String& path);
// The existing path that path names (exact first, then case-insensitive); empty when none.
Optional<String> Resolve(const String& path);
enum class ReadError { none, missing, notRegularFile, tooLarge, cannotRead, outOfMemory, permissionDenied };

struct FileBytes {
  Optional<std::string> bytes;  // set exactly when error is none
  ReadError error = ReadError::none;
  int systemError = 0;  // cannotRead: the system's error number (errno), when it gave one
};

// A file opened for reading by OpenRegularFile: the descriptor (the caller closes it) and its
// size, or the error with fd -1.
struct OpenedFile {
  int fd = -1;
  uint64 size = 0;
  ReadError error = ReadError::none;
  int systemError = 0;  // cannotRead: the system's error number (errno), when it gave one
};

// Opens the regular file that path names (found as Resolve finds it) for reading. Whether it is
// a regular file is decided on the opened descriptor, opened without blocking, so a FIFO or a
// device is refused and never waited on or read.
OpenedFile OpenRegularFile(const String& path);

// The whole content of the regular file that path names (found as Resolve finds it), when it
// holds at most maxBytes: up to the size it had when it was opened, so a file that grows
// meanwhile is not read without end. A failed read is an error, never the end of the file. Whether it is a regular file is decided on the opened descriptor,
// opened without blocking, so a FIFO or a device is refused and never waited on or read.
FileBytes ReadFile(const String& path, uint64 maxBytes);
// "no such file", "not a regular file", "too large", "cannot be read", "not enough memory",
// "permission denied".
const char* Describe(ReadError error);
// The same, with the system's own text where a read failed with an error number
// ("Input/output error", "Too many open files").
std::string Describe(ReadError error, int systemError);
// Full path of the running executable.
String ModulePath();

}  // namespace s3d::FileSystem
