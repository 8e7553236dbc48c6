// The scanners against the regex oracle, over generated lines and the lines of real files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "mqo/line_parsers.h"
#include "tests/mqo/mqo_test_support.h"
#include "tests/mqo/regex_oracle.h"

namespace vantrel {
namespace {

using test::same;
using test::sameList;

::testing::AssertionResult sameFace(const String& line) {
  // The hand-written scanner and the regex oracle read the same line; indices, material and uid
  // must match exactly, and the UV and CRS lists are compared through sameList.
  const MqoFaceValues a = parseFaceLine(line);
  const MqoFaceValues b = oracle::parseFaceLine(line);
  if (a.vertexIndices == b.vertexIndices && a.material == b.material && a.uid == b.uid && sameList(a.uvs, b.uvs) &&
      sameList(a.crs, b.crs)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "face line differs: " << test::utf8(line);
}

::testing::AssertionResult sameMaterial(const String& line) {
  const MqoMaterial a = parseMaterialLine(line);
  const MqoMaterial b = oracle::parseMaterialLine(line);
  // Every real-valued field goes through same, and the results are gathered here so the check
  // below stays readable.
  const bool reals = same(a.dif, b.dif) && same(a.amb, b.amb) && same(a.emi, b.emi) && same(a.spc, b.spc) &&
                     same(a.power, b.power) && same(a.reflect, b.reflect) && same(a.refract, b.refract);
  if (a.name == b.name && a.shader == b.shader && a.dbls == b.dbls && same(a.col, b.col) &&
      same(a.spc_col, b.spc_col) && same(a.amb_col, b.amb_col) && reals && a.tex == b.tex && a.aplane == b.aplane &&
      a.bump == b.bump) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "material line differs: " << test::utf8(line);
}

// Random lines built from attribute-like pieces, numbers in every spelling and noise.
class LineGenerator {
 public:
  // A fixed seed makes every run produce the same lines, so a failing line can be reproduced.
  explicit LineGenerator(unsigned seed) : rng_(seed) {}

  String faceLine() {
    // Real names sit beside near-misses with a prefix, a suffix or a different case, so matching
    // at word boundaries and case sensitivity are both exercised.
    static const char* const names[] = {"V", "M", "UID", "UV", "CRS", "COL", "N", "uV", "XV", "V_", "1V", "UVV", "v"};
    return line(names, std::size(names));
  }
  String materialLine() {
    static const char* const names[] = {"col",   "vcol",    "spc_col", "amb_col", "dif",   "amb",    "emi",
                                        "spc",   "power",   "reflect", "refract", "tex",   "aplane", "bump",
                                        "shader", "dbls",   "COL",     "xcol",    "_col",  "uid",    "proj_type"};
    String s;
    // Two lines in three begin with a quoted name of zero to two word pieces.
    if (pick(3) != 0) s += u"\"" + words(pick(3)) + u"\" ";
    return s + line(names, std::size(names));
  }

 private:
  // Uniform over [0, n - 1]; n must be at least 1.
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  String number() {
    // The spellings cover leading-zero octal, hex, a bare prefix, overflow past int32 and uint32,
    // exponents, nan and inf, a lone sign and empty text, where two readers could disagree about
    // conversion.
    static const char* const pieces[] = {"0", "1", "7", "010", "08", "0x1f", "0X", "123456", "2147483648", "-3", "+4",
                                         "0.5", ".25", "1e3", "-1.5e-2", "6.12323426e-17", "1.", "nan", "inf", "x",
                                         "-", "", "0.2431666666666666666666666667", "4294967295", "1e400"};
    return s3d::U8(pieces[pick(std::size(pieces))]);
  }
  String blanks() {
    static const char* const pieces[] = {" ", " ", " ", "  ", "\t", " \t", ""};
    return s3d::U8(pieces[pick(std::size(pieces))]);
  }
  String words(size_t n) {
    static const char* const pieces[] = {"a", "col(1 0 0 1)", "V(9 9 9)", "tex(", "}", "{", "dif(0.1)", " ", "\\", "x)"};
    String s;
    for (size_t i = 0; i < n; ++i) s += s3d::U8(pieces[pick(std::size(pieces))]);
    return s;
  }
  String value() {
    // One value in six is empty, one is quoted text, and the other four hold zero to eight numbers
    // separated by blanks, sometimes with blanks before or after them.
    switch (pick(6)) {
      case 0: return u"";
      case 1: return u"\"" + words(pick(3)) + u"\"";
      default: {
        String s = pick(3) == 0 ? blanks() : String();
        const size_t n = pick(9);
        for (size_t i = 0; i < n; ++i) s += (i ? blanks() : String()) + number();
        if (pick(4) == 0) s += blanks();
        return s;
      }
    }
  }
  String noise() {
    static const char* const pieces[] = {" ", "\t", "\"", "(", ")", "{", "}", "_", "#", "a", "9", "\xE3\x81\x82", "\r"};
    return s3d::U8(pieces[pick(std::size(pieces))]);
  }
  String line(const char* const* names, size_t count) {
    // Lines may start with blanks and a face count, followed by zero to six attributes. One in
    // twelve lacks its "(" and one in ten lacks its ")", so unclosed values are produced often.
    String s = pick(2) ? blanks() : String();
    if (pick(2)) s += number() + u" ";
    const size_t n = pick(7);
    for (size_t i = 0; i < n; ++i) {
      if (pick(5) == 0) s += noise();
      s += s3d::U8(names[pick(count)]);
      if (pick(12) != 0) s += u"(";
      s += value();
      if (pick(10) != 0) s += u")";
      s += pick(6) == 0 ? noise() : blanks();
    }
    return s;
  }

  std::mt19937 rng_;
};

TEST(DifferentialAgainstRegex, GeneratedFaceLines) {
  LineGenerator gen(20240601);
  int withVertices = 0;
  int withUvs = 0;
  for (int i = 0; i < 4000; ++i) {
    const String line = gen.faceLine();
    // The first differing line stops the loop, and sameFace reports it.
    ASSERT_TRUE(sameFace(line));
    const MqoFaceValues face = parseFaceLine(line);
    withVertices += !face.vertexIndices.empty();
    withUvs += !face.uvs.empty();
  }
  // the generator must reach the interesting paths, not only lines that hold nothing
  EXPECT_GT(withVertices, 400);
  // These floors fail the test if a change to the generator leaves it producing only lines that
  // yield nothing.
  EXPECT_GT(withUvs, 200);
}

TEST(DifferentialAgainstRegex, GeneratedMaterialLines) {
  LineGenerator gen(7);
  int withColour = 0;
  int withTexture = 0;
  for (int i = 0; i < 2000; ++i) {
    const String line = gen.materialLine();
    ASSERT_TRUE(sameMaterial(line));
    const MqoMaterial m = parseMaterialLine(line);
    // The default colour is opaque white, so any other value shows that a col( value was read.
    withColour += m.col != ColorF(1, 1, 1, 1);
    withTexture += m.tex.has_value();
  }
  EXPECT_GT(withColour, 50);
  EXPECT_GT(withTexture, 20);
}

TEST(DifferentialAgainstRegex, HandPickedLines) {
  const char* const lines[] = {
      "4 V( 0 1 2 3) M(1) UV( 0.43 0.5 1 1 0 0 1 1)",
      "3 UV(1 2 3 4 5 6) V(0 1 2)",
      "3 V(1 2 3) \"V(4 5 6)\" M(\"7\")",
      "\"V(9)\" tex(\"a\" V(1 2 3)",
      "\"m\" vcol(1) col(0.5 0.5 0.5 1) spc_col(1 1 1) amb_col()",
      "\"col(0 0 0 0)\" tex(\"x col(0 0 0 0)\") col(1 1 1 1)",
      "\"a\"\"b\" col(1 2 3 4)",
      "\"a col(1 2 3 4)",
      "tex(\"\") aplane(\"\"\") bump(\"a\"\")",
      "M(1)M(2)UID(3)V(1)",
  };
  // Every line goes through both comparisons, since each scanner must also cope with the other's
  // syntax.
  for (const char* l : lines) {
    EXPECT_TRUE(sameFace(s3d::U8(l)));
    EXPECT_TRUE(sameMaterial(s3d::U8(l)));
  }
}

// Every face line and material line of the real files, sampled to keep the regex affordable.
TEST(DifferentialAgainstRegex, LinesOfRealFiles) {
  const std::filesystem::path root = std::filesystem::path(VANTREL_CORPUS_DIR) / "mqo";
  if (!std::filesystem::exists(root)) GTEST_SKIP() << "no corpus at " << root;
  size_t faces = 0;
  size_t materials = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".mqo") continue;
    std::vector<String> faceLines;
    s3d::TextReader reader(s3d::String::FromUTF8(entry.path().string()));
    ASSERT_TRUE(reader.isOpened()) << entry.path();
    String line;
    // The states are: outside any chunk, inside the Material chunk, and inside an object's face
    // block.
    enum { kTop, kMaterial, kFace } where = kTop;
    while (reader.readLine(line)) {
      const String t = line.trimmed();
      // The Material header is matched on the raw line and the face header on the trimmed one. Any
      // line holding "}" ends the chunk, and that line itself is never compared.
      if (where == kTop && line.startsWith(u"Material ")) where = kMaterial;
      else if (where == kTop && t.startsWith(u"face ")) where = kFace;
      else if (where != kTop && t.includes(u'}')) where = kTop;
      else if (where == kMaterial) {
        ASSERT_TRUE(sameMaterial(line)) << entry.path();
        ++materials;
      } else if (where == kFace) {
        faceLines.push_back(line);
      }
    }
    // At most about 600 face lines are compared per file; for 2367 lines the step is 2367 / 600 +
    // 1 = 4, which visits 592 of them. Files under 600 lines are compared in full.
    const size_t step = faceLines.size() / 600 + 1;
    for (size_t i = 0; i < faceLines.size(); i += step) {
      ASSERT_TRUE(sameFace(faceLines[i])) << entry.path();
      ++faces;
    }
  }
  // Minimums ensure the walk over the corpus actually reached face and material blocks.
  EXPECT_GT(faces, 5000u);
  EXPECT_GT(materials, 50u);
}

}  // namespace
}  // namespace vantrel
