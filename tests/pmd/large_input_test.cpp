// The hostile files at full size (hundreds of MB, generated here), behind the "large" label:
// each ends in what it is worth, one line said, and the machine's memory kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/convert_run.h"
#include "tests/support/temp_dir.h"

namespace vantrel {
namespace {

using test::ConvertRun;
using test::runConvert;
using test::TempDir;

// A file of lines made of one repeated piece, written in blocks.
void writeRepeated(const std::string& path, const std::string& head, const std::string& piece, size_t count,
                   const std::string& tail) {
  // Creates the parent folder, since the honest and claimed inputs go into their own subfolders.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << head;
  // Pieces per block of about 1 MiB, at least one. For the 1024-byte piece below that is 1024
  // pieces, and 300 << 10 = 307,200 pieces make 300 blocks.
  const size_t perBlock = std::max<size_t>(1, (size_t{1} << 20) / piece.size());
  std::string block;
  for (size_t i = 0; i < perBlock; ++i) block += piece;
  for (size_t done = 0; done < count; done += perBlock) {
    // The last block is cut to the pieces still owed, so exactly count pieces are written.
    const size_t n = std::min(perBlock, count - done);
    out.write(block.data(), static_cast<std::streamsize>(n * piece.size()));
  }
  out << tail;
}

TEST(LargeInput, ALineBeyond256MBEndsTheReading) {
  TempDir dir;
  const std::string input = dir.file("line.mqo").string();
  // The piece holds no newline, so the body is a single 300 MiB line, beyond the 256 MB line
  // limit.
  writeRepeated(input, "Metasequoia Document\nFormat Text Ver 1.0\n", std::string(1024, 'a'), 300u << 10, "\nEof\n");
  const ConvertRun run = runConvert({input, dir.file("out.pmd").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vantrel-convert: cannot read " + input + ": a line is longer than 256 MB\n");
}

// With the address space capped at 512 MiB, ten million objects must be refused once the count
// passes 65535 (one bone each). The exit status 1 and the single error line show the refusal comes
// before all objects are held.
TEST(LargeInput, TenMillionObjectsAreRefusedAsSoonAsTheyPassWhatAPmdHolds) {
  if (test::kAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
  TempDir dir;
  const std::string input = dir.file("many.mqo").string();
  writeRepeated(input, "Metasequoia Document\nFormat Text Ver 1.0\n", "Object \"o\" { }\n", 10000000, "Eof\n");
  const ConvertRun run = runConvert({input, dir.file("out.pmd").string()}, {.addressSpaceBytes = rlim_t{512} << 20});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "vantrel-convert: beyond a PMD limit: " + input + " holds more than 65535 objects (one bone each)\n");
}

// Each claimed object declares 2147483647 vertices and faces but lists one of each. Under the 512
// MiB cap, the conversion must succeed without reserving for the claimed counts. Its output must
// match the honest file byte for byte.
TEST(LargeInput, TwentyThousandObjectsClaimingTheMostReadAsTheirLines) {
  if (test::kAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
  TempDir dir;
  const auto object = [](const char* count) {
    return std::string("Object \"o\" {\n\tvertex ") + count + " {\n\t\t0 0 0\n\t}\n\tface " + count +
           " {\n\t\t3 V(0 0 0) M(0)\n\t}\n}\n";
  };
  const std::string head = "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 1 {\n\t\"m\"\n}\n";
  writeRepeated(dir.file("honest/m.mqo").string(), head, object("1"), 20000, "Eof\n");
  writeRepeated(dir.file("claimed/m.mqo").string(), head, object("2147483647"), 20000, "Eof\n");
  ASSERT_EQ(runConvert({dir.file("honest/m.mqo").string(), dir.file("honest/m.pmd").string()}).status, 0);
  const ConvertRun run =
      runConvert({dir.file("claimed/m.mqo").string(), dir.file("claimed/m.pmd").string()}, {.addressSpaceBytes = rlim_t{512} << 20});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(test::readBytes(dir.file("claimed/m.pmd")) == test::readBytes(dir.file("honest/m.pmd")));
}

}  // namespace
}  // namespace vantrel
