// A replacing write interrupted by a real signal in the middle: the folder then holds the old
// file whole and nothing else; left alone, the new file whole and nothing else.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace vantrel {
namespace {

using test::ChildProcess;
using test::readBytes;
using test::TempDir;

constexpr size_t kNewBytes = 8 * 1024 * 1024;
const std::string kOld = "the old model, which must survive whole";

struct Interruption {
  const char* mode;  // replacing_writer's first argument
  int signal;        // 0: none, the write runs to its end
};

class InterruptedWrite : public ::testing::TestWithParam<Interruption> {};

TEST_P(InterruptedWrite, LeavesTheOldFileOrTheNewOneAndNothingElse) {
  const Interruption c = GetParam();
  TempDir dir{test::kSpacedJapanesePrefix};
  const std::string target = dir.write("出力.pmd", kOld);
  ChildProcess child({VANTREL_REPLACING_WRITER, c.mode, target, std::to_string(kNewBytes)});
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.waitForLine("writing"));
  EXPECT_EQ(readBytes(target), kOld);  // nothing is in place before the end
  if (c.signal != 0) child.signal(c.signal);
  child.closeInput();
  const int status = child.wait();
  if (c.signal != 0) {
    ASSERT_TRUE(WIFSIGNALED(status)) << "the program dies of the signal, as it would without a writer";
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_EQ(readBytes(target), kOld);
  } else {
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readBytes(target), std::string(kNewBytes, 'N'));
  }
  EXPECT_EQ(dir.entryCount(), 1u) << "no temporary file is left beside the target";
}

// The named temporary stands for file systems without O_TMPFILE: SIGKILL cannot be caught, so
// only the unnamed one is safe from it.
INSTANTIATE_TEST_SUITE_P(Signals, InterruptedWrite,
                         ::testing::Values(Interruption{"unnamed", 0}, Interruption{"unnamed", SIGINT},
                                           Interruption{"unnamed", SIGTERM}, Interruption{"unnamed", SIGHUP},
                                           Interruption{"unnamed", SIGKILL}, Interruption{"named", 0},
                                           Interruption{"named", SIGINT}, Interruption{"named", SIGTERM},
                                           Interruption{"named", SIGHUP}),
                         [](const ::testing::TestParamInfo<Interruption>& param) {
                           const std::string mode = param.param.mode;
                           return mode + "_" + (param.param.signal == 0 ? "uninterrupted" : sigabbrev_np(param.param.signal));
                         });

TEST(InterruptedWriteOwnHandler, AProgramThatHandlesTheSignalFinishesTheWrite) {
  TempDir dir;
  const std::string target = dir.write("out.pmd", kOld);
  ChildProcess child({VANTREL_REPLACING_WRITER, "named-own-handler", target, std::to_string(kNewBytes)});
  ASSERT_TRUE(child.waitForLine("writing"));
  child.signal(SIGTERM);
  child.closeInput();
  EXPECT_TRUE(child.waitForLine("terminated")) << "the program's own handler ran";
  const int status = child.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readBytes(target), std::string(kNewBytes, 'N'));
  EXPECT_EQ(dir.entryCount(), 1u);
}

}  // namespace
}  // namespace vantrel
