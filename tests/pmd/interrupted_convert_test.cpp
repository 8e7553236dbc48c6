// vantrel-convert interrupted by a real signal while it writes a large model over an earlier
// export: the output folder then holds the earlier file whole or the new one whole, and nothing else.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/grid_model.h"
#include "tests/support/temp_dir.h"

namespace vantrel {
namespace {

using test::ChildProcess;
using test::gridModel;
using test::readBytes;
using test::TempDir;

TEST(InterruptedConvert, TheOutputFolderHoldsTheOldFileOrTheNewOneAndNothingElse) {
  TempDir dir;
  const std::string model = dir.write("in/grid.mqo", gridModel(128));
  const std::string reference = dir.file("reference.pmd").string();
  {
    ChildProcess convert({VANTREL_CONVERT_BIN, "--cut", "0", model, reference});
    ASSERT_EQ(convert.wait(), 0);
  }
  const std::string fresh = readBytes(reference);
  ASSERT_GT(fresh.size(), 2u * 1024 * 1024);
  const std::string old = "the export of yesterday";
  const std::string outFolder = dir.file("out").string() + "/";
  const std::string target = outFolder + "モデル.pmd";

  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    // the write lasts milliseconds: try until the signal lands while the new file is open
    bool landedMidWrite = false;
    for (int attempt = 0; attempt < 20 && !landedMidWrite; ++attempt) {
      std::filesystem::remove_all(dir.file("out"));
      dir.write("out/モデル.pmd", old);
      ChildProcess convert({VANTREL_CONVERT_BIN, "--cut", "0", model, target});
      ASSERT_TRUE(convert.started());
      while (!convert.tryWait()) {
        if (convert.hasFileOpenIn(outFolder)) {
          convert.signal(signal);
          landedMidWrite = true;
          break;
        }
      }
      const int status = convert.wait();
      const std::string now = readBytes(target);
      EXPECT_TRUE(now == old || now == fresh) << "a file of " << now.size() << " bytes";
      if (landedMidWrite) {
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(now, old);
      }
      EXPECT_EQ(test::entryCount(dir.file("out")), 1u) << "nothing but the target";
    }
    EXPECT_TRUE(landedMidWrite) << "no signal reached vantrel-convert while it wrote";
  }
}

}  // namespace
}  // namespace vantrel
