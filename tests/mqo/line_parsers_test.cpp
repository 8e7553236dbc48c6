/*
 * Unit tests for the single-line scanners parseFaceLine, parseMaterialLine, parseVec3 and
 * parseKeyVec3. Each case feeds one line and checks the fields it yields, including how malformed,
 * unclosed or oddly spelled values fall back. Tables of cases drive parameterised tests, and
 * PrintTo makes each case show its source line.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mqo/line_parsers.h"

namespace vantrel {
namespace {

// Turns a UTF-8 literal into the String the parsers take.
String u(const char* utf8) { return s3d::U8(utf8); }

struct FaceCase {
  const char* line;
  std::vector<int32> vertices;
  int32 material;
  std::vector<Vec2> uvs;
  // Defaults to empty, so rows without CRS values can leave it out.
  std::vector<double> crs = {};
};

// the line, not the bytes of the case, in the test's description
template <class LineCase>
  requires requires(const LineCase& c) { c.line; }
// Applies to any case type with a line member and prints that line as a quoted string instead of
// the struct's raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(c.line));
}

class FaceLine : public ::testing::TestWithParam<FaceCase> {};

TEST_P(FaceLine, ReadsItsAttributes) {
  const FaceCase& c = GetParam();
  const MqoFaceValues face = parseFaceLine(u(c.line));
  EXPECT_EQ(face.vertexIndices, c.vertices) << c.line;
  EXPECT_EQ(face.material, c.material) << c.line;
  EXPECT_EQ(face.uvs, c.uvs) << c.line;
  EXPECT_EQ(face.crs, c.crs) << c.line;
}

// The rows show the fallbacks. M(010) reads as octal 8. M(-1), M( 1), M(0x1), M() and an unclosed
// M(3 all give 0. V(0x10 010 -2) gives 16, 8 and -2. In UV(0.5 0.25 1 0 1) the odd fifth number is
// dropped. In V(1 x 2) the word reads as 0 and keeps its place. An unclosed V( gives no vertices.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaceLine,
    ::testing::Values(
        FaceCase{"4 V(0 1 2 3) M(2) UV(0 0 1 0 1 1 0 1)", {0, 1, 2, 3}, 2, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        FaceCase{"\t\t3 V(0 1 2)\r", {0, 1, 2}, 0, {}},
        FaceCase{"3 V(0 1 2) UV(0.5 0.25 1 0 1)", {0, 1, 2}, 0, {{0.5, 0.25}, {1, 0}}},
        FaceCase{"3 V(0 1 2 3)", {0, 1, 2, 3}, 0, {}},  // the count is not used
        FaceCase{"3 V(0 1 2) M(010)", {0, 1, 2}, 8, {}},
        FaceCase{"3 V(0 1 2) M(-1)", {0, 1, 2}, 0, {}},
        FaceCase{"3 V(0 1 2) M()", {0, 1, 2}, 0, {}},
        FaceCase{"3 V(0 1 2) M( 1)", {0, 1, 2}, 0, {}},
        FaceCase{"3 V(0 1 2) M(0x1)", {0, 1, 2}, 0, {}},
        FaceCase{"3 V(0 1 2) M(3", {0, 1, 2}, 0, {}},
        FaceCase{"3 V() V(4 5 6)", {4, 5, 6}, 0, {}},  // an empty value is passed over
        FaceCase{"3 V(4 5 6", {}, 0, {}},
        FaceCase{"3 V(0 1 2) CRS(0.5 1e2 -3)", {0, 1, 2}, 0, {}, {0.5, 100, -3}},
        FaceCase{"3 V(0 1 2) COL(4294967295) N(0 1 0)", {0, 1, 2}, 0, {}},
        FaceCase{"3 V(1 x 2)", {1, 0, 2}, 0, {}},
        FaceCase{"3 V(0x10 010 -2)", {16, 8, -2}, 0, {}},
        FaceCase{"", {}, 0, {}},
        FaceCase{"garbage ) ( \" V", {}, 0, {}}));

struct AttributeBoundaryCase {
  const char* line;
  std::vector<int32> vertices;
  std::vector<Vec2> uvs;
};

// Names start at a word boundary and never inside quotes: "V(" used to match the end of "UV(".
class FaceAttributeSearch : public ::testing::TestWithParam<AttributeBoundaryCase> {};

TEST_P(FaceAttributeSearch, FindsNamesOnlyAtWordStartsOutsideQuotes) {
  const MqoFaceValues face = parseFaceLine(u(GetParam().line));
  EXPECT_EQ(face.vertexIndices, GetParam().vertices) << GetParam().line;
  EXPECT_EQ(face.uvs, GetParam().uvs) << GetParam().line;
}

// A name only counts when it follows a blank or "(": "2V(" and "V_(" are skipped but "(V("
// matches. Inside UV(0 1 "x" 2) the quoted token reads as 0, giving pairs {0, 1} and {0, 2}.
INSTANTIATE_TEST_SUITE_P(
    UvBeforeVWasReadAsVertices, FaceAttributeSearch,
    ::testing::Values(AttributeBoundaryCase{"3 UV(0.5 0.5 1 1 0 0) V(4 5 6)", {4, 5, 6}, {{0.5, 0.5}, {1, 1}, {0, 0}}},
                      AttributeBoundaryCase{"3 UV(1 2 3 4 5 6)", {}, {{1, 2}, {3, 4}, {5, 6}}},
                      AttributeBoundaryCase{"3 XV(9 9 9) V_(8 8 8) 2V(7 7 7) V(1 2 3)", {1, 2, 3}, {}},
                      AttributeBoundaryCase{"3 \"V(9 9 9)\" V(1 2 3)", {1, 2, 3}, {}},
                      AttributeBoundaryCase{"3 \" V(1 2 3)", {1, 2, 3}, {}},  // a lone quote quotes nothing
                      AttributeBoundaryCase{"3 (V(1 2 3)) UV(0 1 \"x\" 2)", {1, 2, 3}, {{0, 1}, {0, 2}}}));

TEST(FaceLine, UidIsReadBesideTheMaterial) {
  const MqoFaceValues face = parseFaceLine(u"3 V(0 1 2) M(1) UID(7)");
  EXPECT_EQ(face.material, 1);
  EXPECT_EQ(face.uid, 7);
}

// lsbattle's miku.mqo writes "V( 0 1 2)": split at single spaces each face got vertex 0
// glued on as an extra corner and every UV pair shifted.
TEST(FaceLine, SpaceAfterParenthesisAddedAnExtraCorner) {
  // Runs of spaces and tabs split like a single blank, and a value holding only blanks yields
  // empty lists.
  const struct {
    const char* line;
    std::vector<int32> vertices;
    std::vector<Vec2> uvs;
  } cases[] = {
      {"3 V( 0 1 2) M(0) UV( 0.43 0.5 0.25 0.75 1 0)", {0, 1, 2}, {{0.43, 0.5}, {0.25, 0.75}, {1, 0}}},
      {"3 V(0 1 2 ) UV(0 1 2 3 4 5 )", {0, 1, 2}, {{0, 1}, {2, 3}, {4, 5}}},
      {"3 V(5  6\t\t7)", {5, 6, 7}, {}},
      {"3 V( )", {}, {}},
      {"3 V(\t)", {}, {}},
  };
  for (const auto& c : cases) {
    const MqoFaceValues face = parseFaceLine(u(c.line));
    EXPECT_EQ(face.vertexIndices, c.vertices) << c.line;
    EXPECT_EQ(face.uvs, c.uvs) << c.line;
  }
}

// col is copied into spc_col and amb_col with alpha forced to 1, so {1, 0.5, 0.25, 0.5} gives an
// ambient of {1, 0.5, 0.25, 1}. An explicit spc_col replaces only its own copy.
TEST(MaterialLine, ColourIsCopiedIntoSpecularAndAmbientColours) {
  const MqoMaterial m = parseMaterialLine(u"\t\"skin\" col(1 0.5 0.25 1) dif(0.7)");
  EXPECT_EQ(m.name, u"skin");
  EXPECT_EQ(m.col, ColorF(1, 0.5, 0.25, 1));
  EXPECT_EQ(m.spc_col, ColorF(1, 0.5, 0.25, 1));
  EXPECT_EQ(m.amb_col, ColorF(1, 0.5, 0.25, 1));
  EXPECT_EQ(m.dif, 0.7);

  const MqoMaterial s = parseMaterialLine(u"\"m\" col(1 0.5 0.25 0.5) spc_col(0.1 0.2 0.3)");
  EXPECT_EQ(s.spc_col, ColorF(0.1, 0.2, 0.3, 1));
  EXPECT_EQ(s.amb_col, ColorF(1, 0.5, 0.25, 1));
}

// Metasequoia 4 writes vcol(1) before col(...): col( used to match inside it, and inside
// spc_col( and amb_col(, which left every such material white.
TEST(MaterialLine, VcolBeforeColLeftMaterialsWhite) {
  // vcol( must not count as col(. With no col at all, amb_col keeps the opaque white default.
  const MqoMaterial v = parseMaterialLine(u"\"a\" vcol(1) col(0.000 0.667 1.000 0.400) dif(1.000)");
  EXPECT_EQ(v.col, ColorF(0, 0.667, 1, 0.4));
  EXPECT_EQ(v.amb_col, ColorF(0, 0.667, 1, 1));

  const MqoMaterial s = parseMaterialLine(u"\"b\" spc_col(0.1 0.2 0.3) amb_col(0.4 0.5 0.6) col(1 0 0 1)");
  EXPECT_EQ(s.col, ColorF(1, 0, 0, 1));
  EXPECT_EQ(s.spc_col, ColorF(0.1, 0.2, 0.3, 1));
  EXPECT_EQ(s.amb_col, ColorF(0.4, 0.5, 0.6, 1));

  const MqoMaterial only = parseMaterialLine(u"\"c\" spc_col(0.1 0.2 0.3)");
  EXPECT_EQ(only.col, ColorF(1, 1, 1, 1));
  EXPECT_EQ(only.spc_col, ColorF(0.1, 0.2, 0.3, 1));
  EXPECT_EQ(only.amb_col, ColorF(1, 1, 1, 1));
}

// A quoted name or texture path may hold text that looks like attributes.
TEST(MaterialLine, AttributesInsideQuotedTextWereRead) {
  // Quoted text is skipped when scanning, so dif, power and spc keep 0.8, 5 and 0 even though the
  // name and the texture path spell them out.
  const MqoMaterial m =
      parseMaterialLine(u"\"col(0 0 0 1) dif(0.1)\" tex(\"C:\\a power(9) spc(1).png\") col(1 1 0 1) shader(3)");
  EXPECT_EQ(m.name, u"col(0 0 0 1) dif(0.1)");
  EXPECT_EQ(m.col, ColorF(1, 1, 0, 1));
  EXPECT_EQ(m.dif, 0.8);
  EXPECT_EQ(m.power, 5.0);
  EXPECT_EQ(m.spc, 0.0);
  EXPECT_EQ(m.shader, 3);
  EXPECT_EQ(m.tex, u(R"(C:\a power(9) spc(1).png)"));
}

TEST(MaterialLine, ColourListsSplitAtRunsOfBlanks) {
  EXPECT_EQ(parseMaterialLine(u"\"m\" col( 1 0.5 0.25 1)").col, ColorF(1, 0.5, 0.25, 1));
  EXPECT_EQ(parseMaterialLine(u"\"m\" col(1\t0.5  0.25 1 )").col, ColorF(1, 0.5, 0.25, 1));
  EXPECT_EQ(parseMaterialLine(u"\"m\" spc_col( 0.1 0.2 0.3 )").spc_col, ColorF(0.1, 0.2, 0.3, 1));
}

TEST(MaterialLine, MissingOrShortValuesKeepTheDefaults) {
  // An empty line changes nothing: shader stays -1 and no optional text or extension is set.
  const MqoMaterial d = parseMaterialLine(u"");
  const MqoMaterial fresh;
  EXPECT_EQ(d.name, fresh.name);
  EXPECT_EQ(d.col, fresh.col);
  EXPECT_EQ(d.shader, -1);
  EXPECT_FALSE(d.tex || d.aplane || d.bump || d.ex);

  // A three-number col is rejected, so it stays white. A blank after "(" in dbls gives 0, an empty
  // dif keeps 0.8, and amb(x) becomes 0.
  const MqoMaterial m = parseMaterialLine(u"mat col(0.5 0.5 0.5) shader(-1) dbls( 1) dif() amb(x)");
  EXPECT_EQ(m.name, u"mat");
  EXPECT_EQ(m.col, ColorF(1, 1, 1, 1));
  EXPECT_EQ(m.spc_col, ColorF(1, 1, 1, 1));
  EXPECT_EQ(m.shader, -1);
  EXPECT_EQ(m.dbls, 0);
  EXPECT_EQ(m.dif, 0.8);
  EXPECT_EQ(m.amb, 0.0);  // a value without a number reads as 0
}

TEST(MaterialLine, ReadsEveryAttribute) {
  // shader(010) is octal 8, and dif(0.5 0.9) keeps only its first number. tex("") is present but
  // empty, and the "}" stays inside bump's path.
  const MqoMaterial m = parseMaterialLine(
      u"\"\" shader(010) dbls(1) col(0.1 0.2 0.3 0.4) dif(0.5 0.9) amb(0.6) emi(0.7) spc(0.8) power(12.5) "
      u"reflect(0.25) refract(1.5) tex(\"\") aplane(\"a.psd\") bump(\"b}.png\") amb_col(0.3 0.2 0.1)");
  EXPECT_EQ(m.name, u"");
  EXPECT_EQ(m.shader, 8);
  EXPECT_EQ(m.dbls, 1);
  EXPECT_EQ(m.col, ColorF(0.1, 0.2, 0.3, 0.4));
  EXPECT_EQ(m.spc_col, ColorF(0.1, 0.2, 0.3, 1));
  EXPECT_EQ(m.amb_col, ColorF(0.3, 0.2, 0.1, 1));
  EXPECT_EQ(m.dif, 0.5);
  EXPECT_EQ(m.amb, 0.6);
  EXPECT_EQ(m.emi, 0.7);
  EXPECT_EQ(m.spc, 0.8);
  EXPECT_EQ(m.power, 12.5);
  EXPECT_EQ(m.reflect, 0.25);
  EXPECT_EQ(m.refract, 1.5);
  ASSERT_TRUE(m.tex.has_value());
  EXPECT_EQ(*m.tex, u"");
  EXPECT_EQ(m.aplane, u"a.psd");
  EXPECT_EQ(m.bump, u"b}.png");
  EXPECT_FALSE(m.ex);
}

TEST(MaterialLine, TextureNeedsItsClosingQuoteAndParenthesis) {
  // A path needs a quote right after "(" and a ")" right after its closing quote. A rejected tex
  // leaves a later one free to match, and a ")" inside the quotes belongs to the path.
  EXPECT_FALSE(parseMaterialLine(u"\"m\" tex(a.png)").tex);
  EXPECT_FALSE(parseMaterialLine(u"\"m\" tex(\"a.png\" )").tex);
  EXPECT_EQ(parseMaterialLine(u"\"m\" tex(\"a.png\" ) tex(\"b.png\")").tex, u"b.png");
  EXPECT_EQ(parseMaterialLine(u"\"m\" tex(\"a).png\")").tex, u"a).png");
}

struct Vec3Case {
  const char* line;
  Vec3 vertex;  // parseVec3
  Vec3 key;     // parseKeyVec3
};

class Vec3Line : public ::testing::TestWithParam<Vec3Case> {};

TEST_P(Vec3Line, ReadsTheFirstThreeNumbers) {
  EXPECT_EQ(parseVec3(u(GetParam().line)), GetParam().vertex) << GetParam().line;
  EXPECT_EQ(parseKeyVec3(u(GetParam().line)), GetParam().key) << GetParam().line;
}

// parseVec3 reads the first three numbers, with a word such as "scale" read as 0. parseKeyVec3
// skips the first token, so "1 2 3" gives {2, 3, 0}. Missing numbers become 0.
INSTANTIATE_TEST_SUITE_P(Cases, Vec3Line,
                         ::testing::Values(Vec3Case{"1 2 3", {1, 2, 3}, {2, 3, 0}},
                                           Vec3Case{"\t\t1  2 3\r", {1, 2, 3}, {2, 3, 0}},
                                           Vec3Case{"1\t2\t3 4", {1, 2, 3}, {2, 3, 4}},
                                           Vec3Case{"scale 1 2 3 4", {0, 1, 2}, {1, 2, 3}},
                                           Vec3Case{"scale  -1.5e1   2 3", {0, -15, 2}, {-15, 2, 3}},
                                           Vec3Case{"1 2", {1, 2, 0}, {2, 0, 0}},
                                           Vec3Case{"", {0, 0, 0}, {0, 0, 0}}));

}  // namespace
}  // namespace vantrel
