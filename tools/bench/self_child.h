// vantrel-bench's children: the bench started again with a child flag, so that each figure of
// memory and processor time is one process's own.
#pragma once

#include <string>
#include <vector>

namespace vantrel::bench {

struct ChildRun {
  bool ok = false;
  std::string out;         // what the child printed on stdout
  double peakMb = 0;       // peak resident size in MB (10^6 bytes), like the file's size; never
                           // below the parent's size when it started the child
  double cpuSeconds = 0;   // user + system time
  double wallSeconds = 0;  // from the start to the end of the child, its exec included
};

// Runs this program with args (no shell) and waits for it.
ChildRun runSelf(const std::vector<std::string>& args);

// Keeps this process on the first core of those it may use; false when it cannot.
bool keepToOneCore();

}  // namespace vantrel::bench
