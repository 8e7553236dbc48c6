// vantrel-bench: reads a large generated model and prints one "name value" figure per line.
//   vantrel-bench [--faces N]

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "mqo/line_parsers.h"
#include "mqo/reader.h"
#include "tests/mqo/regex_oracle.h"
#include "tools/bench/convert_bench.h"
#include "tools/bench/cut_bench.h"
#include "tools/bench/model_generator.h"
#include "tools/bench/pipeline_bench.h"
#include "tools/bench/self_child.h"

namespace vantrel::bench {
namespace {

using Clock = std::chrono::steady_clock;

// The first argument that makes main run readChild instead of the whole bench; runSelf passes it
// back in.
constexpr const char* kChildFlag = "--read-child";
// The number of matching lines parseWithRegex gets, roughly, whatever the model's size; see the
// step in readLinesOnly.
constexpr std::size_t kRegexSampleLines = 20000;

// Keeps the timed loops from being optimised away.
volatile std::size_t sink = 0;

// Wall seconds from the steady clock, so changes of the system clock do not skew a figure.
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Bytes are divided by 10^6 before the seconds: 50,000,000 bytes in 0.5 s gives 100.0.
double mbPerSecond(std::size_t bytes, double seconds) { return static_cast<double>(bytes) / 1e6 / seconds; }

// The child's whole job: read the document once and report the seconds on stdout; with
// oneCore kept to one core first.
int readChild(const char* path, bool oneCore) {
  // Pinning happens before anything is timed, so the one-core figure never includes the move to
  // the core.
  if (oneCore && !keepToOneCore()) return 1;
  // The document is on the heap and never freed before exit, so its freeing is no part of the
  // child's time.
  auto doc = std::make_unique<MqoDocument>();
  doc->path = s3d::String::FromNative(path);
  const Clock::time_point start = Clock::now();
  const bool ok = readMqoDocument(*doc, s3d::TextReader(doc->path));
  const double seconds = secondsSince(start);
  std::printf("%.9f\n", seconds);
  return ok ? 0 : 1;
}

// One child's result: whether it exited with 0, the seconds it printed and its peak resident size
// from the parent's rusage.
struct ChildRead {
  bool ok = false;
  double seconds = 0;
  double peakMb = 0;
};

// Reads in a fresh process, so that its peak resident size is the reading's own.
ChildRead readInChild(const std::string& path, bool oneCore = false) {
  // Any fourth argument turns on the one-core mode in main, so "--one-core" only has to be
  // present.
  const ChildRun run = oneCore ? runSelf({kChildFlag, path, "--one-core"}) : runSelf({kChildFlag, path});
  // strtod reads only the first number of the child's output; empty output gives 0 seconds.
  return {run.ok, std::strtod(run.out.c_str(), nullptr), run.peakMb};
}

// The floor of any reader of the numbers: the file's bytes read at once and every number in
// them parsed with std::from_chars on one thread, nothing else.
double parseNumbersOnly(const std::string& path) {
  const Clock::time_point start = Clock::now();
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  std::string bytes(static_cast<std::size_t>(std::filesystem::file_size(path, ec)), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The string is cut to what was actually read, so a short read never parses trailing zero bytes.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  double sum = 0;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    const char c = *p;
    // Only characters that can begin a number start a parse; any other byte is stepped over one at
    // a time.
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
      double value = 0;
      const auto parsed = std::from_chars(p, end, value);
      // On a failed parse, such as a lone '-' or '.', the loop falls through and advances by one
      // byte.
      if (parsed.ec == std::errc()) {
        sum += value;
        p = parsed.ptr;
        continue;
      }
    }
    ++p;
  }
  const double seconds = secondsSince(start);
  // Storing the sum in the volatile sink keeps the parsing loop from being dropped as having no
  // effect.
  sink = static_cast<std::size_t>(sum);
  return seconds;
}

// The model of about 2 MB, as users mostly have, of the same shape as the large one.
bool writeSmallModel(const std::string& path, const GeneratedModel& large, GeneratedModel& small) {
  // Worked example: were the large file 80,000,000 bytes for 1,000,000 faces, perFace is 80 and
  // the small model gets 2e6 / 80 + 1 = 25,001 faces.
  constexpr double kBytes = 2e6;
  const double perFace = static_cast<double>(large.bytes) / static_cast<double>(large.faces);
  return writeModel(path, static_cast<std::size_t>(kBytes / perFace) + 1, small);
}

// Reads and decodes every line, doing nothing with them; gathers a sample of face lines.
double readLinesOnly(const std::string& path, std::vector<s3d::String>& faceSample, std::size_t faces) {
  // With 1,000,000 faces the step is 1,000,000 / 20,000 + 1 = 51, so every 51st matching line is
  // kept; the + 1 keeps the step at least 1 for small models.
  const std::size_t step = faces / kRegexSampleLines + 1;
  const Clock::time_point start = Clock::now();
  s3d::TextReader reader(s3d::String::FromNative(path));
  s3d::String line;
  std::size_t units = 0;
  while (reader.readLine(line)) units += line.size();
  const double seconds = secondsSince(start);

  // The sample is gathered in a second pass after the clock stops, so its pushes are never in the
  // timed figure.
  s3d::TextReader again(s3d::String::FromNative(path));
  std::size_t faceIndex = 0;
  while (again.readLine(line)) {
    // A line is kept only if it has at least 4 units, starts with a tab and has a digit as its
    // third unit.
    if (line.size() < 4 || line[2] < u'0' || line[2] > u'9' || line[0] != u'\t') continue;
    // faceIndex counts matching lines only, so the kept ones are the 1st, 52nd, 103rd and so on
    // for a step of 51.
    if (faceIndex++ % step == 0) faceSample.push_back(line);
  }
  sink = units;
  return seconds;
}

// The floor of any line reader: the bytes split at line feeds, nothing decoded.
double splitLinesOnly(const std::string& path) {
  const Clock::time_point start = Clock::now();
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::size_t bytes = 0;
  while (std::getline(in, line)) bytes += line.size();
  const double seconds = secondsSince(start);
  sink = bytes;
  return seconds;
}

// Times only the oracle's parsing of the sample; bytes is set afterwards to the sample's size, for
// a rate in MB per second.
double parseWithRegex(const std::vector<s3d::String>& lines, std::size_t& bytes) {
  std::size_t corners = 0;
  const Clock::time_point start = Clock::now();
  for (const s3d::String& l : lines) corners += oracle::parseFaceLine(l).vertexIndices.size();
  const double seconds = secondsSince(start);
  bytes = 0;
  // One UTF-16 unit is counted as one byte, which holds for ASCII text.
  for (const s3d::String& l : lines) bytes += l.size() + 1;  // ASCII, plus the line feed
  sink = corners;
  return seconds;
}

// Writes the large model into a fresh temporary folder, prints every figure, then removes the
// folder; returns 1 if any step failed and 0 otherwise.
int run(std::size_t faces) {
  // a reader that closes the pipe early (| head) must not stop the clean-up of the folder
  std::signal(SIGPIPE, SIG_IGN);
  std::error_code ec;
  // mkdtemp rewrites the trailing XXXXXX in place, which is why the template is a mutable
  // std::string.
  std::string folderTemplate = (std::filesystem::temp_directory_path(ec) / "vantrel-bench-XXXXXX").string();
  if (::mkdtemp(folderTemplate.data()) == nullptr) {
    std::fprintf(stderr, "vantrel-bench: cannot make a temporary folder\n");
    return 1;
  }
  const std::filesystem::path folder = folderTemplate;
  const std::string path = (folder / "bench.mqo").string();
  int status = 0;
  GeneratedModel model;
  if (!writeModel(path, faces, model)) {
    std::fprintf(stderr, "vantrel-bench: cannot write %s\n", path.c_str());
    status = 1;
  } else {
    std::vector<s3d::String> sample;
    // Every in-process timing runs on the same file; the reads in children give the reader's own
    // time and peak resident size.
    const double linesSeconds = readLinesOnly(path, sample, faces);
    const double getlineSeconds = splitLinesOnly(path);
    const ChildRead read = readInChild(path);
    const ChildRead readOnOne = readInChild(path, true);
    const double numbersSeconds = parseNumbersOnly(path);
    std::size_t sampleBytes = 0;
    const double regexSeconds = parseWithRegex(sample, sampleBytes);
    // Only the two children can fail this check; the in-process timings report no failure of their
    // own.
    if (!read.ok || !readOnOne.ok) {
      std::fprintf(stderr, "vantrel-bench: the reading failed\n");
      status = 1;
    } else {
      std::printf("file.mb %.1f\n", static_cast<double>(model.bytes) / 1e6);
      std::printf("read.mb_per_s %.1f\n", mbPerSecond(model.bytes, read.seconds));
      std::printf("lines.mb_per_s %.1f\n", mbPerSecond(model.bytes, linesSeconds));
      std::printf("getline.mb_per_s %.1f\n", mbPerSecond(model.bytes, getlineSeconds));
      std::printf("regex.mb_per_s %.2f\n", mbPerSecond(sampleBytes, regexSeconds));
      std::printf("read1.mb_per_s %.1f\n", mbPerSecond(model.bytes, readOnOne.seconds));
      std::printf("from_chars.mb_per_s %.1f\n", mbPerSecond(model.bytes, numbersSeconds));
      // The from_chars floor over the one-core reader's time: 0.2 s over 0.4 s prints 0.500, and a
      // value nearer 1 means the reader is nearer that floor.
      std::printf("read1.ratio %.3f\n", numbersSeconds / readOnOne.seconds);
      std::printf("read.peak_rss_mb %.1f\n", read.peakMb);
      std::fflush(stdout);
      // The conversion figures are scaled by the all-cores child's read time.
      printConvertFigures(s3d::String::FromNative(path), read.seconds);
      if (!printPipelineFigures(path, static_cast<double>(model.bytes) / 1e6)) status = 1;
      const std::string smallPath = (folder / "small.mqo").string();
      GeneratedModel small;
      if (!writeSmallModel(smallPath, model, small)) {
        std::fprintf(stderr, "vantrel-bench: cannot write %s\n", smallPath.c_str());
        status = 1;
      } else if (!printSmallFigures(smallPath, static_cast<double>(small.bytes) / 1e6)) {
        status = 1;
      }
      const std::string shortPath = (folder / "short-faces.mqo").string();
      GeneratedModel shortFaces;
      // The short-face model gets half again as many faces as the large one: 1,500,000 for the
      // default 1,000,000.
      if (!writeShortFaceModel(shortPath, faces * 3 / 2, shortFaces)) {
        std::fprintf(stderr, "vantrel-bench: cannot write %s\n", shortPath.c_str());
        status = 1;
      } else if (!printShortFaceFigures(shortPath, static_cast<double>(shortFaces.bytes) / 1e6)) {
        status = 1;
      }
      if (!printCutFigure(folder)) status = 1;
    }
  }
  // The error code keeps a failed removal from throwing; this runs whether or not the model was
  // written.
  std::filesystem::remove_all(folder, ec);
  return status;
}

}  // namespace
}  // namespace vantrel::bench

// The child flags are checked first, so a child never parses --faces; each needs a path and may
// have one argument more.
int main(int argc, char** argv) {
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], vantrel::bench::kChildFlag) == 0)
    return vantrel::bench::readChild(argv[2], argc == 4);
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], vantrel::bench::kPipelineChildFlag) == 0)
    return vantrel::bench::pipelineChild(argv[2], argc == 4);
  // One million faces unless --faces says otherwise.
  std::size_t faces = 1000000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--faces") == 0 && i + 1 < argc) {
      // atoll gives 0 for text that is no number, so "--faces abc" fails the check below and exits
      // with 2.
      const long long n = std::atoll(argv[++i]);
      if (n <= 0) {
        std::fprintf(stderr, "vantrel-bench: --faces needs a positive number\n");
        return 2;
      }
      faces = static_cast<std::size_t>(n);
    } else {
      std::fprintf(stderr, "usage: vantrel-bench [--faces N]\n");
      return 2;
    }
  }
  return vantrel::bench::run(faces);
}
