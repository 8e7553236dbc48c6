// vantrel-texture-bench: what a large PNG texture costs a load in the window, against stb_image's
// decoding of the same file alone; prints one "name value" figure per line.
//   vantrel-texture-bench [--side N]   (N x N pixels, 4096 by default)
//
// Each figure comes from a fresh process: the decoding alone, and the load as the window does
// it (read, convert, decode the texture) followed by one frame that draws the model with the
// texture through the desktop renderer, off-screen, until the pixels are on the screen.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/desktop/desktop_backend.h"
#include "platform/kit/system.h"
#include "convert/load_model.h"
#include "tools/bench/self_child.h"

namespace vantrel::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kDecodeChild = "--decode-child";
constexpr const char* kLoadChild = "--load-child";

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// "VmRSS" or "VmHWM" of this process in MB (10^6 bytes).
double statusMb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::strtod(line.c_str() + std::strlen(field) + 1, nullptr) * 1024.0 / 1e6;
  }
  return 0;
}

// A photo-like image: smooth colours with fine noise, so that it compresses as textures do.
bool writeTexture(const std::string& path, int side) {
  std::vector<unsigned char> rgb(static_cast<size_t>(side) * static_cast<size_t>(side) * 3);
  unsigned state = 12345;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      state = state * 1103515245u + 12345u;
      const unsigned noise = (state >> 16) & 15;
      unsigned char* p = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)) * 3];
      p[0] = static_cast<unsigned char>(((x * 255) / side + noise) & 255);
      p[1] = static_cast<unsigned char>(((y * 255) / side + noise) & 255);
      p[2] = static_cast<unsigned char>((((x + y) * 127) / side + noise) & 255);
    }
  }
  return stbi_write_png(path.c_str(), side, side, 3, rgb.data(), side * 3) != 0;
}

void writeModel(const std::string& path, const std::string& texture) {
  std::ofstream(path, std::ios::binary)
      << "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 1 {\n\t\"m\" col(1 1 1 1) dif(1) tex(\"" << texture
      << "\")\n}\nObject \"quad\" {\n\tvertex 4 {\n\t\t-80 0 0\n\t\t80 0 0\n\t\t80 160 0\n\t\t-80 160 0\n\t}\n"
      << "\tface 1 {\n\t\t4 V(0 1 2 3) M(0) UV(0 1 1 1 1 0 0 0)\n\t}\n}\nEof\n";
}

int decodeChild(const char* path) {
  const Clock::time_point start = Clock::now();
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load(path, &w, &h, &channels, 4);
  const double seconds = secondsSince(start);
  if (!pixels) return 1;
  stbi_image_free(pixels);
  std::printf("%.6f\n", seconds);
  return 0;
}

// The load and the first frame that shows it; prints the seconds, the resident size after the
// frame and the peak resident size, in MB.
int loadChild(const char* modelPath) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  s3d::desktop::DesktopBackend backend;
  if (!backend.init()) return 1;
  s3d::BackendScope scope(backend);
  s3d::FrameDraw empty;
  backend.present(empty, {});  // the driver's start-up is no part of the load
  glFinish();
  const double before = statusMb("VmRSS:");

  const Clock::time_point start = Clock::now();
  double seconds = 0;
  {
    ConvertedModel model;
    const LoadResult loaded = loadConvertedModel(s3d::String::FromNative(modelPath), LoadOptions(), model);
    if (loaded.status != LoadStatus::loaded || model.meshes.empty() || model.textures.empty()) return 1;
    s3d::FrameDraw frame;
    frame.scene.camera.pos = {0, 10, -40};
    frame.scene.camera.lookat = {0, 10, 0};
    s3d::MeshDraw draw;
    draw.mesh = model.meshes[0];
    draw.indexCount = static_cast<s3d::uint32>(model.parts[0].meshData.indices.size());
    draw.texture = model.textures[0];
    draw.color = s3d::ColorF(1.0);
    frame.meshes.push_back(draw);
    backend.present(frame, {});
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    seconds = secondsSince(start);
    std::printf("%.6f %.1f %.1f %.1f\n", seconds, before, statusMb("VmRSS:"), statusMb("VmHWM:"));
  }
  backend.shutdown();
  return 0;
}

double seconds(const ChildRun& run) { return std::strtod(run.out.c_str(), nullptr); }

int run(int side) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vantrel-texture-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string texture = (folder / "texture.png").string();
  const std::string model = (folder / "model.mqo").string();
  int status = 1;
  if (writeTexture(texture, side)) {
    writeModel(model, "texture.png");
    std::printf("texture.side %d\n", side);
    std::printf("texture.file.mb %.1f\n", static_cast<double>(std::filesystem::file_size(texture)) / 1e6);
    std::printf("texture.pixels.mb %.1f\n", static_cast<double>(side) * side * 4 / 1e6);
    // the best of three of each, taken in turns, so a busy moment of the machine weighs on both alike
    double decode = 1e9, load = 1e9, before = 0, after = 0, peak = 0;
    bool ok = true;
    for (int round = 0; round < 3 && ok; ++round) {
      const ChildRun d = runSelf({kDecodeChild, texture});
      const ChildRun l = runSelf({kLoadChild, model});
      ok = d.ok && l.ok;
      if (!ok) break;
      decode = std::min(decode, seconds(d));
      double s = 0;
      if (std::sscanf(l.out.c_str(), "%lf %lf %lf %lf", &s, &before, &after, &peak) != 4) ok = false;
      load = std::min(load, s);
    }
    if (ok) {
      std::printf("texture.decode.s %.3f\n", decode);
      std::printf("texture.load.s %.3f\n", load);
      std::printf("texture.load_over_decode %.2f\n", load / decode);
      std::printf("texture.rss_before_mb %.1f\n", before);
      std::printf("texture.rss_after_mb %.1f\n", after);
      std::printf("texture.peak_rss_mb %.1f\n", peak);
      status = 0;
    } else {
      std::fprintf(stderr, "vantrel-texture-bench: a child failed\n");
    }
  } else {
    std::fprintf(stderr, "vantrel-texture-bench: cannot write %s\n", texture.c_str());
  }
  std::filesystem::remove_all(folder);
  return status;
}

}  // namespace
}  // namespace vantrel::bench

int main(int argc, char** argv) {
  using namespace vantrel::bench;
  if (argc == 3 && std::strcmp(argv[1], kDecodeChild) == 0) return decodeChild(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], kLoadChild) == 0) return loadChild(argv[2]);
  int side = 4096;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--side") == 0 && i + 1 < argc) {
      side = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: vantrel-texture-bench [--side N]\n");
      return 2;
    }
  }
  if (side < 1 || side > 16384) {
    std::fprintf(stderr, "vantrel-texture-bench: --side takes 1 to 16384\n");
    return 2;
  }
  return run(side);
}
