// The hostile files at full size (hundreds of MB, generated here), behind the "large" label:
// each ends in what it is worth, one line said, and the machine's memory kept.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << head;
  const size_t perBlock = std::max<size_t>(1, (size_t{1} << 20) / piece.size());
  std::string block;
  for (size_t i = 0; i < perBlock; ++i) block += piece;
  for (size_t done = 0; done < count; done += perBlock) {
    const size_t n = std::min(perBlock, count - done);
    out.write(block.data(), static_cast<std::streamsize>(n * piece.size()));
  }
  out << tail;
}

TEST(LargeInput, ALineBeyond256MBEndsTheReading) {
  TempDir dir;
  const std::string input = dir.file("line.mqo").string();
  writeRepeated(input, "Metasequoia Document\nFormat Text Ver 1.0\n", std::string(1024, 'a'), 300u << 10, "\nEof\n");
  const ConvertRun run = runConvert({input, dir.file("out.pmd").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vantrel-convert: cannot read " + input + ": a line is longer than 256 MB\n");
}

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

// A settings file just under its 64 MB cap, naming bones of a model of 65,535 one-vertex
// objects over and over (bone, IK and display-frame entries, a few naming none), run on one
// core: it prints the conversion's time, which was 17 minutes when each name was looked for
// bone by bone.
TEST(LargeInput, A64MBSettingsFileAgainst65535BonesIsLookedUpOnce) {
  TempDir dir;
  constexpr int kBones = 65535;
  const std::string model = dir.file("m.mqo").string();
  {
    std::ofstream out(model, std::ios::binary);
    out << "Metasequoia Document\nFormat Text Ver 1.0\n";
    for (int i = 0; i < kBones; ++i) out << "Object \"o" << i << "\" {\n\tvertex 1 {\n\t\t0 0 0\n\t}\n}\n";
    out << "Eof\n";
  }
  // names near the end of the bone list, the farthest for a search from the start
  const auto bone = [](size_t i) { return "o" + std::to_string(kBones - 1 - static_cast<int>(i % 2000)); };
  std::string xml = "<model><bones>";
  size_t unknown = 0;
  for (size_t i = 0; xml.size() < (size_t{24} << 20); ++i) {
    const bool none = i % 100000 == 7;
    unknown += none ? 1 : 0;
    xml += none ? "<bone name=\"左足\"/>" : "<bone name=\"" + bone(i) + "\" type=\"0\"/>";
  }
  xml += "</bones><iks>";
  for (size_t i = 0; xml.size() < (size_t{46} << 20); ++i) {
    xml += "<ik name=\"" + bone(i) + "\" target=\"" + bone(i + 1) + "\" iterations=\"8\"><children>";
    for (size_t c = 0; c < 100; ++c) xml += "<child>" + bone(i + c + 2) + "</child>";
    xml += "</children></ik>";
  }
  xml += "</iks><frames>";
  for (size_t f = 0; xml.size() < (size_t{63} << 20); ++f) {
    xml += "<frame name=\"f" + std::to_string(f) + "\">";
    for (size_t c = 0; c < 5000; ++c) xml += "<in>" + bone(f * 5000 + c) + "</in>";
    xml += "</frame>";
  }
  xml += "<frame name=\"last\"><in>尻尾</in></frame></frames></model>";
  ASSERT_LT(xml.size(), size_t{64} << 20);
  dir.write("m.xml", xml);

  // the child keeps to the core the test is on
  cpu_set_t previous;
  ASSERT_EQ(::sched_getaffinity(0, sizeof previous, &previous), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(::sched_getcpu(), &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const auto start = std::chrono::steady_clock::now();
  const ConvertRun run = runConvert({"--settings", model, dir.file("m.pmd").string()});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::sched_setaffinity(0, sizeof previous, &previous);

  std::printf("settings-64mb.seconds-one-core %.2f (settings file %.1f MB, %d bones)\n", seconds,
              static_cast<double>(xml.size()) / (1 << 20), kBones);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("warning: settings name bones the model has not: " + std::to_string(unknown) + " (first: \"左足\")"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("warning: settings display frames name bones the model has not: 1 (first: \"尻尾\")"),
            std::string::npos)
      << run.err;
}

// Files of the shapes that cost the most memory for their size, faces of few corners on few
// vertices: the whole command keeps to twice the file and 64 MB.
TEST(LargeInput, ShortFaceLinesTakeAtMostTwiceTheFileAndSixtyFourMegabytes) {
  if (test::kAddressSanitizer) GTEST_SKIP() << "the address sanitizer's own memory is not the program's";
  const std::string head = "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 1 {\n\t\"m\"\n}\n"
                           "Object \"o\" {\n\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n";
  const struct {
    const char* name;
    std::string head;
    std::string line;
    size_t count;
  } cases[] = {
      {"triangles", "\tface 1500000 {\n", "\t\t3 V(0 1 2)\n", 1500000},
      {"triangles with material", "\tface 1500000 {\n", "3 V(0 1 2) M(0)\n", 1500000},
      {"triangles with material, no count", "\tface {\n", "3 V(0 1 2) M(0)\n", 1500000},
      {"corner pairs", "\tface 2000000 {\n", "2 V(0 1)\n", 2000000},
      {"textured triangles", "\tface 800000 {\n", "3 V(0 1 2) M(0) UV(0 0 1 0 0 1)\n", 800000},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string input = dir.file("short.mqo").string();
    writeRepeated(input, head + c.head, c.line, c.count, "\t}\n}\nEof\n");
    const double fileBytes = static_cast<double>(std::filesystem::file_size(input));
    const ConvertRun run = runConvert({input, dir.file("out.pmd").string()});
    // a PMD holds 65,535 vertices: three of them are far below it
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    EXPECT_LE(static_cast<double>(run.peakKib) * 1024.0, 2 * fileBytes + 64e6)
        << c.name << ": " << run.peakKib << " KiB for " << fileBytes << " bytes";
  }
}

}  // namespace
}  // namespace vantrel
