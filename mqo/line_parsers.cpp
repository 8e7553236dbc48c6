/*
 * Parses single MQO lines: vertex and key lines into Vec3, face lines straight into an MqoFaces,
 * and material lines into MqoMaterial. The trimmed parsers split tokens with BasicBlankTokens or
 * pick named attributes with scanAttributes. They convert only the values present, so absent ones
 * keep their defaults. The whole-line wrappers at the end trim first, and parseFaceLine goes
 * through a one-face MqoFaces and copies that face's views into arrays of its own.
 */
#include "mqo/line_parsers.h"

#include <array>

#include "mqo/attribute_scanner.h"
#include "platform/parse.h"

namespace vantrel {
namespace {

// Up to three reals from the tokens, in order; missing ones stay 0.
template <LineUnit Char>
Vec3 vec3FromTokens(BasicBlankTokens<Char> tokens) {
  double xyz[3] = {0, 0, 0};
  // Stops when tokens run out and never reads past the third, so "1 2" gives (1, 2, 0) and a
  // fourth token is ignored.
  for (int i = 0; i < 3 && tokens.nextReal(xyz[i]); ++i) {
  }
  return {xyz[0], xyz[1], xyz[2]};
}

// face line: [count] attribute*, attribute = name "(" value ")" in any order;
// V(int*) M(digits) UID(digits) UV(real*) CRS(real*), others ignored.
template <LineUnit Char>
void appendFace(MqoFaces& faces, std::basic_string_view<Char> line) {
  // The row order fixes the indexes used below: values[0] is V, [1] M, [2] UID, [3] UV and [4]
  // CRS.
  static constexpr AttributePattern kAttributes[] = {
      {"V", ValueShape::Text},  {"M", ValueShape::Digits}, {"UID", ValueShape::Digits},
      {"UV", ValueShape::Text}, {"CRS", ValueShape::Text},
  };
  std::optional<std::basic_string_view<Char>> values[std::size(kAttributes)];
  scanAttributes<Char>(line, kAttributes, values);

  if (values[0]) {
    BasicBlankTokens<Char> tokens(*values[0]);
    // Corners, texture coordinates and CRS values must all be pushed before endFace, which takes
    // the current list sizes as this face's ends.
    for (int32 v; tokens.nextInteger(v);) faces.pushCorner(v);
  }
  if (values[3]) {
    // a (u, v) pair needs both tokens; an odd last token is dropped
    BasicBlankTokens<Char> tokens(*values[3]);
    for (double u, v; tokens.nextReal(u) && tokens.nextReal(v);) faces.pushUv({u, v});
  }
  if (values[4]) {
    BasicBlankTokens<Char> tokens(*values[4]);
    for (double c; tokens.nextReal(c);) faces.pushCrs(c);
  }
  // A missing M or UID gives 0, which endFace treats as none, so those lists are not started for
  // it.
  faces.endFace(values[1] ? s3d::ParseInt(*values[1]) : 0, values[2] ? s3d::ParseInt(*values[2]) : 0);
}

// Reals of the blank-separated tokens of a capture; count is how many there are.
template <std::size_t N>
std::size_t realsOf(TextView capture, std::array<double, N>& out) {
  std::array<TextView, N> tokens;
  // The count may exceed N while only the first N are stored; callers compare the count, so col
  // with five tokens still passes the check for four.
  const std::size_t count = tokensOf(capture, tokens);
  for (std::size_t i = 0; i < count && i < N; ++i) out[i] = realOf(tokens[i]);
  return count;
}


}  // namespace

// vertex line: x y z [anything]; blanks are runs of spaces and tabs.
Vec3 parseVec3Trimmed(TextView line) { return vec3FromTokens(BlankTokens(line)); }
Vec3 parseVec3Trimmed(std::string_view line) { return vec3FromTokens(BasicBlankTokens<char>(line)); }

void appendFaceTrimmed(MqoFaces& faces, TextView line) { appendFace(faces, line); }
void appendFaceTrimmed(MqoFaces& faces, std::string_view line) { appendFace(faces, line); }

// key line: key x y z [anything].
Vec3 parseKeyVec3Trimmed(TextView line) {
  BlankTokens tokens(line);
  TextView key;
  // A line with no tokens gives the zero vector; the first token is skipped whatever it holds, and
  // the next three are read as x, y, z.
  if (!tokens.next(key)) return {};
  return vec3FromTokens(tokens);
}

// material line: ["name"] attribute*, in any order; the name must open the line.
MqoMaterial parseMaterialTrimmed(TextView line) {
  // The enum order must match the rows of kAttributes, since values is indexed by these names.
  enum { kShader, kDbls, kCol, kSpcCol, kAmbCol, kDif, kAmb, kEmi, kSpc, kPower, kReflect, kRefract, kTex, kAplane, kBump };
  static constexpr AttributePattern kAttributes[] = {
      {"shader", ValueShape::Digits}, {"dbls", ValueShape::Digits},  {"col", ValueShape::Text},
      {"spc_col", ValueShape::Text},  {"amb_col", ValueShape::Text}, {"dif", ValueShape::Text},
      {"amb", ValueShape::Text},      {"emi", ValueShape::Text},     {"spc", ValueShape::Text},
      {"power", ValueShape::Text},    {"reflect", ValueShape::Text}, {"refract", ValueShape::Text},
      {"tex", ValueShape::Quoted},    {"aplane", ValueShape::Quoted}, {"bump", ValueShape::Quoted},
  };
  std::optional<TextView> values[std::size(kAttributes)];
  scanAttributes<char16_t>(line, kAttributes, values);

  MqoMaterial m;
  // The name is taken only from a quote that opens the line and has a closing quote; otherwise it
  // keeps its default.
  if (!line.empty() && line[0] == u'"') {
    const std::size_t close = line.find(u'"', 1);
    if (close != TextView::npos) m.name = String(line.substr(1, close - 1));
  }
  if (values[kShader]) m.shader = s3d::ParseInt(*values[kShader]);
  if (values[kDbls]) m.dbls = s3d::ParseInt(*values[kDbls]);
  std::array<double, 4> rgba{};
  // Four reals in col set col and also copy its red, green and blue into spc_col and amb_col,
  // keeping their alpha; spc_col and amb_col are read afterwards, so they override these.
  if (values[kCol] && realsOf(*values[kCol], rgba) >= 4) {
    m.col = ColorF(rgba[0], rgba[1], rgba[2], rgba[3]);
    m.spc_col = ColorF(rgba[0], rgba[1], rgba[2], m.spc_col.a);
    m.amb_col = ColorF(rgba[0], rgba[1], rgba[2], m.amb_col.a);
  }
  // rgba is reused, and three reals overwrite only its first three entries, which are the only
  // ones read here.
  if (values[kSpcCol] && realsOf(*values[kSpcCol], rgba) >= 3) m.spc_col = ColorF(rgba[0], rgba[1], rgba[2], m.spc_col.a);
  if (values[kAmbCol] && realsOf(*values[kAmbCol], rgba) >= 3) m.amb_col = ColorF(rgba[0], rgba[1], rgba[2], m.amb_col.a);
  // Each scalar attribute that is present is read with realOf into the field its member pointer
  // names.
  const std::pair<int, double MqoMaterial::*> reals[] = {
      {kDif, &MqoMaterial::dif},         {kAmb, &MqoMaterial::amb},     {kEmi, &MqoMaterial::emi},
      {kSpc, &MqoMaterial::spc},         {kPower, &MqoMaterial::power}, {kReflect, &MqoMaterial::reflect},
      {kRefract, &MqoMaterial::refract},
  };
  for (const auto& [k, field] : reals) {
    if (values[k]) m.*field = realOf(*values[k]);
  }
  if (values[kTex]) m.tex = String(*values[kTex]);
  if (values[kAplane]) m.aplane = String(*values[kAplane]);
  if (values[kBump]) m.bump = String(*values[kBump]);
  return m;
}

Vec3 parseVec3(const String& line) { return parseVec3Trimmed(trimView(line)); }
Vec3 parseKeyVec3(const String& line) { return parseKeyVec3Trimmed(trimView(line)); }
MqoFaceValues parseFaceLine(const String& line) {
  MqoFaces one;
  appendFaceTrimmed(one, trimView(line));
  // appendFace always ends exactly one face, so one[0] exists; its views point into one's lists
  // and are copied into arrays before one goes away at return.
  const MqoFace face = one[0];
  return {{face.vertexIndices.begin(), face.vertexIndices.end()}, face.material, {face.uvs.begin(), face.uvs.end()},
          face.uid, {face.crs.begin(), face.crs.end()}};
}
MqoMaterial parseMaterialLine(const String& line) { return parseMaterialTrimmed(trimView(line)); }

}  // namespace vantrel
