// vantrel-convert interrupted by a real signal while it writes a large model over an earlier
// export: the output folder then holds the earlier file whole or the new one whole, and nothing else.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <vector>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/fault_mount.h"
#include "tests/support/grid_model.h"
#include "tests/support/temp_dir.h"

namespace vantrel {
namespace {

using test::ChildProcess;
using test::gridModel;
using test::readBytes;
using test::TempDir;

// Every signal whose default action ends the process (SIGKILL aside, which nothing can catch).
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM,
                                  SIGXCPU, SIGXFSZ, SIGPIPE, SIGVTALRM, SIGPROF};

struct Interruption {
  int signal;
  bool madeFolders;  // the target's folders are made by the export; else it replaces an old file
  bool fuse;         // the output on a FUSE file system, which has no O_TMPFILE: a named temporary
};

class InterruptedConvert : public ::testing::TestWithParam<Interruption> {};

// Sent while the new file is open: the process dies of the signal, and the output folder holds
// what it held before (the old file whole, no folder the export made, no temporary file).
TEST_P(InterruptedConvert, LeavesTheOldOutputAndNothingElse) {
  const Interruption c = GetParam();
  // SIGQUIT and SIGXCPU would dump a core
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  TempDir dir;
  // big enough that the conversion ran on several threads, which must not take the signal
  const std::string model = dir.write("in/grid.mqo", gridModel(256, true));
  std::filesystem::create_directories(dir.file("backing"));
  std::unique_ptr<test::FaultMount> mount;
  std::filesystem::path base = dir.path();
  if (c.fuse) {
    mount = std::make_unique<test::FaultMount>(dir.file("backing"), dir.file("fuse"));
    if (!mount->mounted()) GTEST_SKIP() << "no FUSE here (python3-fusepy, /dev/fuse and the right to mount)";
    base = dir.file("fuse");
  }
  const std::string old = "the export of yesterday";
  const std::filesystem::path out = base / "out";
  const std::string target = (out / (c.madeFolders ? "made/deeper/モデル.pmd" : "モデル.pmd")).string();
  // what an uninterrupted export writes, for a signal that comes once the file is in place
  const std::string whole = dir.file("whole.pmd");
  {
    ChildProcess convert({VANTREL_CONVERT_BIN, "--cut", "0", model, whole});
    ASSERT_TRUE(convert.started());
    ASSERT_EQ(convert.wait(), 0);
  }
  // the write lasts milliseconds: try until the signal lands while the new file is open
  bool landedMidWrite = false;
  for (int attempt = 0; attempt < 20 && !landedMidWrite; ++attempt) {
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    std::ofstream(out / "モデル.pmd", std::ios::binary) << old;
    ChildProcess convert({VANTREL_CONVERT_BIN, "--cut", "0", model, target});
    ASSERT_TRUE(convert.started());
    bool signalled = false;
    while (!convert.tryWait()) {
      // the new file open under its temporary name: once it has the target's, the rename is done
      if (convert.hasFileOpenIn(out.string() + "/", target)) {
        convert.signal(c.signal);
        signalled = true;
        break;
      }
    }
    const int status = convert.wait();
    if (!signalled) continue;
    // between the look and the signal the file may have been put in place: then it is the new
    // one whole, beside nothing half-made
    if (std::filesystem::exists(target) && readBytes(target) != old) {
      EXPECT_EQ(readBytes(target), readBytes(whole));
      EXPECT_EQ(test::entryCount(out), c.madeFolders ? 2u : 1u);
      continue;
    }
    landedMidWrite = true;
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_EQ(readBytes(out / "モデル.pmd"), old);
    EXPECT_EQ(test::entryCount(out), 1u) << "nothing but the old output";
  }
  EXPECT_TRUE(landedMidWrite) << "no signal reached vantrel-convert while it wrote";
}

std::vector<Interruption> interruptions() {
  std::vector<Interruption> all;
  for (const bool fuse : {false, true})
    for (const bool made : {false, true})
      for (const int signal : kEndingSignals) all.push_back({signal, made, fuse});
  // an unnamed file goes with the process, whatever ends it; its old output stays
  all.push_back({SIGKILL, false, false});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedConvert, ::testing::ValuesIn(interruptions()),
                         [](const ::testing::TestParamInfo<Interruption>& param) {
                           return std::string(sigabbrev_np(param.param.signal)) +
                                  (param.param.madeFolders ? "_MadeFolders" : "_OldOutput") +
                                  (param.param.fuse ? "_Fuse" : "_Local");
                         });

}  // namespace
}  // namespace vantrel
