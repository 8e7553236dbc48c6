// Prints s3d::FileSystem::ModulePath's bytes, for the test that runs a copy of this program
// from a folder whose name is not UTF-8.
#include <cstdio>

#include "platform/file_system.h"

int main() {
  const std::string path = s3d::FileSystem::ModulePath().toNative();
  std::fwrite(path.data(), 1, path.size(), stdout);
  return 0;
}
