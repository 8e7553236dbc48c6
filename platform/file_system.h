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
// The existing path that path names (exact first, then case-insensitive); empty when none.
Optional<String> Resolve(const String& path);
// The whole content of the file that path names (found as Resolve finds it); empty when it
// cannot be read, or names a folder.
Optional<std::string> ReadBytes(const String& path);
// Full path of the running executable.
String ModulePath();

}  // namespace s3d::FileSystem
