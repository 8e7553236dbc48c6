/*
 * Writes MQO text models for the bench through a small buffered writer that counts every byte it
 * is given. writeFile opens the file, hands an Out to a body lambda, flushes it and records the
 * size and face count; the three public writers differ only in their bodies. writeModel splits its
 * faces over four objects and five materials, writeFlowerModel gives every face its own ring of
 * vertices, and writeShortFaceModel repeats one three-index face line. Coordinates and UVs come
 * from wobble, so two runs with the same arguments write the same bytes.
 */
#include "tools/bench/model_generator.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

namespace vantrel::bench {
namespace {

constexpr std::size_t kObjects = 4;
constexpr std::size_t kMaterials = 5;

// Collects text in a string and writes it to the file in chunks of at least 1 MiB; a failed write
// sticks in ok_ for all later flushes.
class Out {
 public:
  explicit Out(std::FILE* f) : file_(f) { buf_.reserve(kFlush + 256); }
  ~Out() { flush(); }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  Out& operator<<(const char* s) {
    buf_ += s;
    return maybeFlush();
  }
  Out& operator<<(std::size_t v) { return number(v); }
  // Doubles are written fixed with six decimals, so a value prints like -12.345678.
  Out& operator<<(double v) { return number(v, std::chars_format::fixed, 6); }
  bool flush() {
    ok_ = ok_ && std::fwrite(buf_.data(), 1, buf_.size(), file_) == buf_.size();
    bytes_ += buf_.size();
    buf_.clear();
    return ok_;
  }
  // Counts written and still-buffered bytes, so it is the final size only once flush has
  // succeeded.
  std::size_t bytes() const { return bytes_ + buf_.size(); }

 private:
  // The buffer reserves this plus 256 bytes, so one write that crosses the threshold usually fits
  // without a reallocation.
  static constexpr std::size_t kFlush = 1 << 20;
  template <class T, class... Format>
  Out& number(T v, Format... format) {
    char tmp[64];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, format...);
    buf_.append(tmp, r.ptr);
    return maybeFlush();
  }
  Out& maybeFlush() {
    if (buf_.size() >= kFlush) flush();
    return *this;
  }
  std::FILE* file_;
  std::string buf_;
  std::size_t bytes_ = 0;
  bool ok_ = true;
};

// A cheap repeatable sequence in [0, 1).
double wobble(std::size_t i) { return static_cast<double>((i * 2654435761u) % 1000003u) / 1000003.0; }

void writeObject(Out& out, std::size_t index, std::size_t faces) {
  // Worked example: 250,000 faces give 125,004 vertices.
  const std::size_t vertices = faces / 2 + 4;
  // Only the first object has depth 0; the others have depth 1.
  out << "Object \"part" << index << "\" {\n\tdepth " << (index == 0 ? std::size_t{0} : std::size_t{1})
      << "\n\tfolding 0\n\tscale 1 1 1\n\trotation 0 0 0\n\ttranslation 0 " << static_cast<double>(index)
      << " 0\n\tvisible 15\n\tlocking 0\n\tshading 1\n\tfacet 59.5\n\tcolor 0.898 0.498 0.698\n\tcolor_type 0\n";
  out << "\tvertex " << vertices << " {\n";
  for (std::size_t v = 0; v < vertices; ++v) {
    out << "\t\t" << wobble(v) * 100.0 - 50.0 << " " << wobble(v + 7) * 200.0 << " " << -wobble(v + 13) * 30.0 << "\n";
  }
  out << "\t}\n\tface " << faces << " {\n";
  for (std::size_t f = 0; f < faces; ++f) {
    // Every third face, starting at face 0, is a triangle; the rest are quads.
    const std::size_t corners = f % 3 == 0 ? 3 : 4;
    // first stays below vertices - 3, so first + 3 is at most the last vertex index: with 125,004
    // vertices, face 7 starts at vertex 3.
    const std::size_t first = (f / 2) % (vertices - 3);
    out << "\t\t" << corners << " V(";
    for (std::size_t c = 0; c < corners; ++c) out << (c ? " " : "") << first + c;
    out << ") M(" << f % kMaterials << ") UV(";
    // Each corner gets one U and one V, read from wobble at the corner's vertex index and that
    // index plus 3.
    for (std::size_t c = 0; c < corners; ++c) out << (c ? " " : "") << wobble(first + c) << " " << wobble(first + c + 3);
    out << ")\n";
  }
  out << "\t}\n}\n";
}

constexpr const char* kHeader =
    "Metasequoia Document\nFormat Text Ver 1.1\n\nScene {\n\tpos 0 0 1500\n\tlookat 0 0 0\n\thead -0.5236\n"
    "\tpich 0.5236\n\tortho 0\n\tzoom2 5.0000\n\tamb 0.250 0.250 0.250\n\tdirlights 1 {\n\t\tlight {\n"
    "\t\t\tdir 0.408 0.408 0.816\n\t\t\tcolor 1.000 1.000 1.000\n\t\t}\n\t}\n}\n";

// Writes the model body puts out to path, and its size and face count into info.
template <class Body>
bool writeFile(const std::string& path, std::size_t faces, GeneratedModel& info, const Body& body) {
  // The file is closed by fclose when the pointer goes out of scope, on every return path.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  {
    // Out lives in an inner block, so its destructor's flush runs before the file is closed.
    Out out(file.get());
    body(out);
    // An explicit flush, because the destructor's result is lost; info is left untouched on
    // failure.
    if (!out.flush()) return false;
    info.bytes = out.bytes();
  }
  info.faces = faces;
  return true;
}

}  // namespace

bool writeFlowerModel(const std::string& path, std::size_t faces, std::size_t corners, GeneratedModel& info) {
  return writeFile(path, faces, info, [&](Out& out) {
    out << kHeader
        << "Material 1 {\n\t\"mat0\" shader(3) col(1.000 1.000 1.000 1.000) dif(0.800) amb(0.600)\n}\n";
    // Every face has its own corners vertices, so the vertex count is faces * corners.
    out << "Object \"flowers\" {\n\tdepth 0\n\tshading 1\n\tvertex " << faces * corners << " {\n";
    // One full turn split evenly: 1,000 corners give a step of about 0.00628 radians.
    const double step = 6.283185307179586 / static_cast<double>(corners);
    for (std::size_t f = 0; f < faces; ++f) {
      for (std::size_t c = 0; c < corners; ++c) {
        const double t = step * static_cast<double>(c);
        // The radius stays between 7 and 14: 10 plus or minus 3, plus a wobble in [0, 1).
        const double r = 10.0 + 3.0 * std::sin(37.0 * t) + wobble(c);
        out << "\t\t" << r * std::cos(t) << " " << r * std::sin(t) << " "
            << 0.2 * std::sin(3.0 * t) + static_cast<double>(f) << "\n";
      }
    }
    out << "\t}\n\tface " << faces << " {\n";
    for (std::size_t f = 0; f < faces; ++f) {
      out << "\t\t" << corners << " V(";
      // Face f uses its own block of indices: with 1,000 corners, face 2 uses 2000 to 2999.
      for (std::size_t c = 0; c < corners; ++c) out << (c ? " " : "") << f * corners + c;
      out << ") M(0)\n";
    }
    out << "\t}\n}\nEof\n";
  });
}

bool writeShortFaceModel(const std::string& path, std::size_t faces, GeneratedModel& info) {
  return writeFile(path, faces, info, [&](Out& out) {
    out << kHeader << "Material 1 {\n\t\"mat0\" col(1.000 1.000 1.000 1.000)\n}\n";
    out << "Object \"short\" {\n\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n\tface " << faces
        << " {\n";
    // Every face line repeats the same three vertices.
    for (std::size_t f = 0; f < faces; ++f) out << "\t\t3 V(0 1 2)\n";
    out << "\t}\n}\nEof\n";
  });
}

bool writeModel(const std::string& path, std::size_t faces, GeneratedModel& info) {
  return writeFile(path, faces, info, [&](Out& out) {
    out << kHeader;
    out << "Material " << kMaterials << " {\n";
    for (std::size_t m = 0; m < kMaterials; ++m) {
      out << "\t\"mat" << m << "\" shader(3) vcol(1) col(" << wobble(m) << " " << wobble(m + 1) << " "
          << wobble(m + 2) << " 1.000) dif(0.800) amb(0.600) emi(0.000) spc(0.000) power(5.00) tex(\"tex" << m
          << ".png\")\n";
    }
    out << "}\n";
    std::size_t left = faces;
    for (std::size_t i = 0; i < kObjects; ++i) {
      // The last object takes what is left: 10 faces split as 2, 2, 2 and 4.
      const std::size_t n = i + 1 == kObjects ? left : faces / kObjects;
      writeObject(out, i, n);
      left -= n;
    }
    out << "Eof\n";
  });
}

}  // namespace vantrel::bench
