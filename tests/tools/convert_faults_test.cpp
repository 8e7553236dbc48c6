// vantrel-convert under faults of the system around it: reads that fail, limits on open files,
// the stack and the file size, an output that is a pipe, a model that grows while it is read.
// Each fails with the system's reason and leaves nothing, or converts what it should.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <cstdio>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/convert_run.h"
#include "tests/support/doll.h"
#include "tests/support/fault_mount.h"
#include "tests/support/grid_model.h"
#include "tests/support/temp_dir.h"

namespace vantrel {
namespace {

using test::ConvertRun;
using test::runConvert;
using test::TempDir;

size_t lineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// The doll and its side files in folder.
void dollWithSideFiles(const std::filesystem::path& folder) {
  test::copyDoll(folder / "doll.mqo");
  for (const char* side : {"doll.xml", "doll_ja.txt", "doll_en.txt"})
    std::filesystem::copy_file(std::filesystem::path(test::kDollModel).parent_path() / side, folder / side);
}

TEST(ConvertFaults, AFailedReadFailsTheConversionWithTheSystemsReason) {
  const struct {
    const char* what;
    std::string failing;  // the file whose reads fail with EIO
    long failAfter;
    bool bigModel;        // a model of more than 64 KiB, so the reading gets that far
    std::string message;  // "{in}" stands for the mounted folder
  } cases[] = {
      {"the model, after 64 KiB", "m.mqo", 64 * 1024, true, "vantrel-convert: cannot read {in}/m.mqo: Input/output error"},
      {"the model, at once", "m.mqo", 0, false, "vantrel-convert: cannot read {in}/m.mqo: Input/output error"},
      {"the settings file", "m.xml", 0, false,
       "vantrel-convert: settings file {in}/m.xml cannot be read: Input/output error"},
      {"the Japanese comment", "m_ja.txt", 0, false,
       "vantrel-convert: comment file {in}/m_ja.txt cannot be read: Input/output error"},
      {"the English comment", "m_en.txt", 0, false,
       "vantrel-convert: comment file {in}/m_en.txt cannot be read: Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::filesystem::path backing = dir.file("backing");
    std::filesystem::create_directories(backing);
    if (c.bigModel) {
      dir.write("backing/m.mqo", test::gridModel(64));
    } else {
      dollWithSideFiles(backing);
      std::filesystem::rename(backing / "doll.mqo", backing / "m.mqo");
      for (const char* side : {".xml", "_ja.txt", "_en.txt"})
        std::filesystem::rename(backing / ("doll" + std::string(side)), backing / ("m" + std::string(side)));
    }
    const test::FaultMount mount(backing, dir.file("in"), {c.failing}, c.failAfter);
    if (!mount.mounted()) GTEST_SKIP() << "no FUSE here (python3-fusepy, /dev/fuse and the right to mount)";
    const std::string in = dir.file("in").string();
    const ConvertRun run = runConvert({"--settings", "--comment", in + "/m.mqo", dir.file("out/m.pmd").string()});
    std::string message = c.message;
    message.replace(message.find("{in}"), 4, in);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, message + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out"))) << "nothing written, no folder made";
  }
}

TEST(ConvertFaults, LimitsOfTheSystemAreToldAsTheSystemsReasons) {
  TempDir dir;
  dollWithSideFiles(dir.path());
  const std::string model = dir.file("doll.mqo").string();
  const struct {
    const char* what;
    std::vector<std::pair<int, rlim_t>> limits;
    std::vector<std::string> options;
    int status;
    std::string message;  // found in what it prints; empty: converted without a word
  } cases[] = {
      // the model opens; the code page's converter then needs a file of its own
      {"four open files", {{RLIMIT_NOFILE, 4}}, {}, 1, "Too many open files"},
      {"a stack of 64 KiB", {{RLIMIT_STACK, 64 * 1024}}, {"--settings", "--comment"}, 0, ""},
  };
  if (test::kAddressSanitizer) GTEST_SKIP() << "the address sanitizer needs more files and stack of its own";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir.file("out"));
    std::vector<std::string> args = c.options;
    args.push_back(model);
    args.push_back(dir.file("out/doll.pmd").string());
    const ConvertRun run = runConvert(args, {.limits = c.limits});
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.message.empty()) {
      EXPECT_EQ(test::readBytes(dir.file("out/doll.pmd")).substr(0, 3), "Pmd");
    } else {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find("iconv"), std::string::npos) << run.err;
      EXPECT_EQ(lineCount(run.err), 1u) << run.err;
      EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
    }
  }
}

TEST(ConvertFaults, AnOutputThatIsAPipeIsNotARegularFile) {
  for (const std::string output : {"/dev/stdout", "/proc/self/fd/1"}) {
    const ConvertRun run = runConvert({test::kDollModel, output}, {.stdoutPipe = true});
    EXPECT_EQ(run.status, 1) << output;
    EXPECT_EQ(run.err, "vantrel-convert: cannot write " + output + ": cannot create the file: not a regular file\n");
  }
}

// An appender keeps adding vertex lines to a model that ends inside its vertex block: the
// conversion reads what the file held at its opening, and ends.
TEST(ConvertFaults, AModelThatGrowsWhileItIsReadIsReadUpToItsSizeAtTheOpening) {
  if (test::kAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
  TempDir dir;
  std::string model = test::gridModel(64);
  model.resize(model.find("\t}\n\tface"));
  const std::string path = dir.write("growing.mqo", model);
  std::atomic<bool> done{false};
  std::thread appender([&] {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    std::string block;
    for (int i = 0; i < 8192; ++i) block += "\t\t0 0 0\n";
    // at most 30 s, whatever happens to the conversion
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < until) out.write(block.data(), static_cast<std::streamsize>(block.size()));
  });
  const ConvertRun run = runConvert({path, dir.file("g.pmd").string()}, {.addressSpaceBytes = rlim_t{4} << 30});
  done = true;
  appender.join();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("the file ends inside a chunk"), std::string::npos) << run.err;
}

// A file-size limit (ulimit -f) is a write error like a full disk: nothing left, an earlier
// output kept.
TEST(ConvertFaults, AFileSizeLimitIsAWriteError) {
  TempDir dir;
  const std::string model = dir.write("grid.mqo", test::gridModel(64));
  const std::string old = "the export of yesterday";
  dir.write("old/m.pmd", old);
  for (const std::string target : {"made/deeper/m.pmd", "old/m.pmd"}) {
    SCOPED_TRACE(target);
    const std::string output = dir.file(target).string();
    const ConvertRun run = runConvert({model, output}, {.limits = {{RLIMIT_FSIZE, 100 * 1024}}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vantrel-convert: cannot write " + output + ": File too large\n");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("made"))) << "no folder left";
  EXPECT_EQ(test::readBytes(dir.file("old/m.pmd")), old);
  EXPECT_EQ(test::entryCount(dir.file("old")), 1u);
  EXPECT_EQ(dir.entryCount(), 2u);
}

// The output folder swapped, over and over, with a link to the model's folder
// (renameat2 RENAME_EXCHANGE): the folder is opened once, and what is checked is where the
// file goes, so no conversion ever puts its output in the model's place.
TEST(ConvertFaults, AnOutputFolderSwappedInALoopNeverPutsTheOutputInTheModelsPlace) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("models"));
  std::filesystem::create_directories(dir.file("out"));
  test::copyDoll(dir.file("models/m.mqo"));
  const std::string model = test::readBytes(dir.file("models/m.mqo"));
  std::filesystem::create_directory_symlink("models", dir.file("lnk"));
  const std::string out = dir.file("out").string();
  const std::string lnk = dir.file("lnk").string();
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    while (!done) ::renameat2(AT_FDCWD, out.c_str(), AT_FDCWD, lnk.c_str(), RENAME_EXCHANGE);
  });
  // 600 conversions, or as many as 60 seconds allow
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int runs = 0, written = 0, refused = 0, replaced = 0;
  for (; runs < 600 && std::chrono::steady_clock::now() < until; ++runs) {
    const ConvertRun run = runConvert({dir.file("models/m.mqo").string(), out + "/m.mqo"});
    written += run.status == 0 ? 1 : 0;
    refused += run.err.find("it is the input model") != std::string::npos ? 1 : 0;
    if (test::readBytes(dir.file("models/m.mqo")) != model) {
      ++replaced;
      std::ofstream(dir.file("models/m.mqo"), std::ios::binary) << model;
    }
  }
  done = true;
  swapper.join();
  std::printf("swapped-folder.replaced %d of %d (written %d, refused %d)\n", replaced, runs, written, refused);
  EXPECT_EQ(replaced, 0) << "of " << runs;
  EXPECT_GE(runs, 100);
  EXPECT_GT(written, 0) << "the loop must also have let some through";
  EXPECT_GT(refused, 0) << "and have caught some on the link";
}

}  // namespace
}  // namespace vantrel
