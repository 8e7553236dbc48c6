// A program that replaces a file the way the export does and stops halfway, so a test can
// interrupt it with a real signal while the new file is being written.
//   replacing_writer unnamed|named|named-own-handler TARGET BYTES
// Writes BYTES/2 bytes of 'N', prints "writing", waits for its standard input to close, writes
// the rest and closes. With named-own-handler it handles SIGTERM itself, as SDL does, and goes
// on; exit 0 when the file was put in place, 1 when not, 2 for bad arguments.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/binary_writer.h"

namespace {

volatile std::sig_atomic_t terminationSeen = 0;

void onTermination(int) { terminationSeen = 1; }

bool writeFilled(s3d::BinaryWriter& writer, size_t bytes) {
  const std::string block(64 * 1024, 'N');
  while (bytes > 0) {
    const size_t n = std::min(bytes, block.size());
    if (writer.write(block.data(), n) != n) return false;
    bytes -= n;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string mode = argv[1];
  const size_t bytes = std::strtoull(argv[3], nullptr, 10);
  s3d::ReplacingTemporary temporary = s3d::ReplacingTemporary::named;
  if (mode == "unnamed") {
    temporary = s3d::ReplacingTemporary::unnamedWhereSupported;
  } else if (mode == "named-own-handler") {
    std::signal(SIGTERM, &onTermination);
  } else if (mode != "named") {
    return 2;
  }
  s3d::BinaryWriter writer;
  if (!writer.openReplacing(s3d::String::FromNative(argv[2]), temporary)) return 1;
  if (!writeFilled(writer, bytes / 2)) return 1;
  std::puts("writing");
  std::fflush(stdout);
  char ignored[64];
  while (::read(0, ignored, sizeof ignored) > 0) {
  }
  if (!writeFilled(writer, bytes - bytes / 2)) return 1;
  if (!writer.close()) return 1;
  if (terminationSeen) std::puts("terminated");
  return 0;
}
