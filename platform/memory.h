// Hints to the operating system about memory the program holds.
#pragma once

#include <cstddef>

namespace s3d {

// Asks for large pages under the whole pages of a big block that is about to be filled: the
// face list of a million-face model then costs a few thousand page faults instead of tens
// of thousands (each one dear under a hypervisor). Changes nothing else; a no-op where the
// system has no such hint.
void AdviseLargePages(void* data, size_t bytes);

}  // namespace s3d
