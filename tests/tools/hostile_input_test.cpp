// vantrel-convert on hostile files: devices and FIFOs are refused without waiting, texture images
// are never opened, numbers that are not finite never reach a file, and running out of memory
// ends in one line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/convert_run.h"
#include "tests/support/temp_dir.h"

namespace vantrel {
namespace {

using test::ConvertRun;
using test::kAddressSanitizer;
using test::runConvert;
using test::TempDir;

const std::string kTriangle =
    "Metasequoia Document\nFormat Text Ver 1.0\n\n"
    "Material 1 {\n\t\"m\" col(1.000 1.000 1.000 1.000) dif(0.800) tex(\"TEXTURE\")\n}\n"
    "Object \"o\" {\n\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n"
    "\tface 1 {\n\t\t3 V(0 1 2) M(0) UV(0 0 1 0 0 1)\n\t}\n}\nEof\n";

std::string withTexture(const std::string& name) {
  std::string text = kTriangle;
  text.replace(text.find("TEXTURE"), 7, name);
  return text;
}

TEST(HostileInput, InputThatIsNotARegularFileIsRefusedAtOnce) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo.mqo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("folder.mqo"));
  for (const std::string& input : {std::string("/dev/zero"), dir.file("fifo.mqo").string(), dir.file("folder.mqo").string()}) {
    const ConvertRun run = runConvert({input, dir.file("out.pmd").string()});
    EXPECT_EQ(run.status, 1) << input;
    EXPECT_EQ(run.err, "vantrel-convert: cannot open " + input + ": not a regular file\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.pmd"))) << input;
  }
}

// a PMD file stores only a texture's name, so the command has no reason to read the image
TEST(HostileInput, TextureImagesAreNeverOpened) {
  TempDir dir;
  dir.write("tex.bmp", "BM not really an image, and never read");
  ASSERT_EQ(::mkfifo(dir.file("fifo.bmp").c_str(), 0600), 0);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir.file("tex.bmp").c_str(), IN_OPEN | IN_ACCESS), 0);

  dir.write("real.mqo", withTexture("tex.bmp"));
  dir.write("zero.mqo", withTexture("..\\..\\..\\..\\..\\..\\..\\..\\dev\\zero"));
  dir.write("fifo.mqo", withTexture("fifo.bmp"));
  for (const char* model : {"real", "zero", "fifo"}) {
    const ConvertRun run = runConvert({dir.file(std::string(model) + ".mqo").string(), dir.file(std::string(model) + ".pmd").string()});
    EXPECT_EQ(run.status, 0) << model << ": " << run.err;
  }
  char events[4096];
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "the image was opened";
  ::close(watch);

  // the same bytes as with no image anywhere: the output holds only the name
  TempDir bare;
  bare.write("real.mqo", withTexture("tex.bmp"));
  ASSERT_EQ(runConvert({bare.file("real.mqo").string(), bare.file("real.pmd").string()}).status, 0);
  const std::string expected = test::readBytes(bare.file("real.pmd"));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(test::readBytes(dir.file("real.pmd")), expected);
}

TEST(HostileInput, NumbersThatAreNotFiniteAreRefusedBeforeTheDisk) {
  const struct {
    const char* what;
    const char* from;
    const char* to;
    const char* line;
  } cases[] = {
      {"position 1e309", "\t\t1 0 0\n", "\t\t1e309 0 0\n", "vantrel-convert: beyond a PMD limit: vertex 1: position is not finite\n"},
      {"uv nan", "UV(0 0 1 0 0 1)", "UV(0 0 nan 0 0 1)", "vantrel-convert: beyond a PMD limit: vertex 1: uv is not finite\n"},
      {"colour inf", "col(1.000 1.000 1.000 1.000)", "col(1.000 inf 1.000 1.000)",
       "vantrel-convert: beyond a PMD limit: material 0: diffuse is not finite\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::string text = kTriangle;
    text.replace(text.find(c.from), std::string(c.from).size(), c.to);
    dir.write("model.mqo", text);
    dir.write("TEXTURE", "");
    const ConvertRun run = runConvert({"--scale", "1", "--cut", "0", dir.file("model.mqo").string(), dir.file("out.pmd").string()});
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.err, c.line) << c.what;
    EXPECT_EQ(dir.entryCount(), 2u) << c.what << ": no output, no temporary file";
  }
}

// every blank line of a face block is read as a face, so 20 MB of them need far more than 256 MB
TEST(HostileInput, RunningOutOfMemoryEndsInOneLine) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
  TempDir dir;
  std::string text = "Metasequoia Document\nFormat Text Ver 1.0\nObject \"o\" {\n\tvertex 0 {\n\t}\n\tface 1 {\n";
  text.append(20u << 20, '\n');
  text += "\t}\n}\nEof\n";
  dir.write("blank.mqo", text);
  text.clear();
  text.shrink_to_fit();
  const ConvertRun run = runConvert({dir.file("blank.mqo").string(), dir.file("out.pmd").string()}, {.addressSpaceBytes = rlim_t{256} << 20});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "vantrel-convert: not enough memory to load " + dir.file("blank.mqo").string() + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.pmd")));
}

// Out of memory anywhere, the threads' start included, ends in the one line and exit 1, never
// in an abort: address-space limits in small steps over the range where the load gives out,
// for a model of many small objects (no thread) and one of an object big enough for threads.
TEST(HostileInput, NoLimitOfMemoryMakesTheCommandAbort) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
  TempDir dir;
  const std::string header = "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 1 {\n\t\"m\" dbls(1)\n}\n";
  std::string flat = header;
  for (int i = 0; i < 1000; ++i) {
    flat += "Object \"o\" {\n\tvertex 4 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t1 1 0\n\t\t0 1 0\n\t}\n";
    flat += "\tface 1 {\n\t\t4 V(0 1 2 3) M(0) UV(0 0 1 0 1 1 0 1)\n\t}\n}\n";
  }
  dir.write("flat.mqo", flat + "Eof\n");
  constexpr int kVertices = 30000, kFaces = 70000;
  std::string big = header + "Object \"o\" {\n\tshading 1\n\tvertex " + std::to_string(kVertices) + " {\n";
  for (int v = 0; v < kVertices; ++v) big += "\t\t" + std::to_string(v) + " " + std::to_string(v % 7) + " 0\n";
  big += "\t}\n\tface " + std::to_string(kFaces) + " {\n";
  for (int f = 0; f < kFaces; ++f) {
    big += "\t\t3 V(" + std::to_string(f % kVertices) + " " + std::to_string((f + 1) % kVertices) + " " +
           std::to_string((f + 2) % kVertices) + ") M(0)\n";
  }
  dir.write("big.mqo", big + "\t}\n}\nEof\n");
  for (const char* name : {"flat.mqo", "big.mqo"}) {
    const std::string input = dir.file(name).string();
    int failed = 0;
    // from a limit the program's libraries barely load under: a small model starts no thread
    for (rlim_t mb = 6; mb <= 160; mb += 2) {
      const ConvertRun run =
          runConvert({"--double-sided", input, dir.file("out.pmd").string()}, {.addressSpaceBytes = mb << 20});
      ASSERT_NE(run.status, -1) << name << " killed by a signal at " << mb << " MB: " << run.err;
      if (run.status == 127 && run.err.find("error while loading shared libraries") != std::string::npos) continue;
      if (run.status == 0) continue;
      ++failed;
      EXPECT_EQ(run.status, 1) << name << ", " << mb << " MB: " << run.err;
      EXPECT_NE(run.err.find("not enough memory"), std::string::npos) << name << ", " << mb << " MB: " << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << name << ", " << mb << " MB: " << run.err;
    }
    EXPECT_GT(failed, 0) << name << ": no limit was low enough to run out";
  }
}

// Files small on disk that claim or hold far more than they are worth: each is read in memory
// proportional to its size (an address-space limit far below what the claims would take).
TEST(HostileInput, ClaimsAndManyObjectsTakeMemoryForWhatTheFileHolds) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
  const auto objects = [](const char* count, int n) {
    std::string text = "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 1 {\n\t\"m\"\n}\n";
    for (int i = 0; i < n; ++i) {
      text += std::string("Object \"o\" {\n\tvertex ") + count + " {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n";
      text += std::string("\tface ") + count + " {\n\t\t3 V(0 1 2) M(0)\n\t}\n}\n";
    }
    return text + "Eof\n";
  };
  TempDir dir;
  dir.write("honest/m.mqo", objects("3", 200));
  dir.write("claimed/m.mqo", objects("2147483647", 200));
  std::string many = "Metasequoia Document\nFormat Text Ver 1.0\n";
  for (int i = 0; i < 140000; ++i) many += "Object \"o\" { }\n";
  dir.write("many.mqo", many + "Eof\n");
  constexpr rlim_t kLimit = rlim_t{192} << 20;
  const ConvertRun honest = runConvert({dir.file("honest/m.mqo").string(), dir.file("honest/m.pmd").string()}, {.addressSpaceBytes = kLimit});
  ASSERT_EQ(honest.status, 0) << honest.err;
  const ConvertRun claimed = runConvert({dir.file("claimed/m.mqo").string(), dir.file("claimed/m.pmd").string()}, {.addressSpaceBytes = kLimit});
  EXPECT_EQ(claimed.status, 0) << claimed.err;
  EXPECT_TRUE(test::readBytes(dir.file("claimed/m.pmd")) == test::readBytes(dir.file("honest/m.pmd")));
  const ConvertRun refused = runConvert({dir.file("many.mqo").string(), dir.file("many.pmd").string()}, {.addressSpaceBytes = kLimit});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "vantrel-convert: beyond a PMD limit: " + dir.file("many.mqo").string() +
                                    " holds more than 65535 objects (one bone each)\n");
}

// Out of memory while the settings file is parsed says so, not that the file is broken.
TEST(HostileInput, RunningOutOfMemoryInTheSettingsFileIsNotABrokenFile) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
  TempDir dir;
  dir.write("m.mqo", kTriangle);
  std::string xml = "<model><bones>";
  while (xml.size() < (std::size_t{60} << 20)) xml += "<bone name=\"b\" type=\"1\"/>";
  dir.write("m.xml", xml + "</bones></model>");
  xml.clear();
  xml.shrink_to_fit();
  const ConvertRun run = runConvert({"--settings", dir.file("m.mqo").string(), dir.file("m.pmd").string()}, {.addressSpaceBytes = rlim_t{250} << 20});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("not enough memory"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("well-formed"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace vantrel
