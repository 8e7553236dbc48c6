/*
 * Parses one face line or one material line of the text model format into MqoFaceValues or
 * MqoMaterial using std::wregex. Each line is trimmed, widened to wchar_t and copied with the
 * inside of its quoted text masked. An attribute's name is searched in the masked copy, after a
 * non-word character, and its full expression is then matched at that same position in the
 * unmasked text, so quoted captures keep their real characters. Captures are split on blanks and
 * converted with s3d::ParseInt or ParseFloat. An attribute that is absent or malformed leaves its
 * field as the record type initializes it.
 */
#include "tests/mqo/regex_oracle.h"

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/parse.h"

namespace vantrel::oracle {
namespace {

// Widens each UTF-16 code unit, surrogates included, to one wchar_t, so an index into the wide
// string is the same index into the String.
std::wstring wide(const String& s) { return std::wstring(s.begin(), s.end()); }

// Inverse of wide: each wchar_t becomes one char16_t unit, so values that came from wide
// round-trip unchanged.
String narrowUnits(const std::wstring& s) {
  String out;
  for (wchar_t c : s) out.push_back(static_cast<char16_t>(c));
  return out;
}

// The line with the contents of every complete pair of double quotes replaced by '#', so
// that an attribute name can be searched outside quoted text while positions stay.
std::wstring blankQuoted(const std::wstring& line) {
  // Quotes pair up left to right without overlap; a last unmatched quote is no match, so the text
  // after it stays unmasked.
  static const std::wregex quoted(L"\"[^\"]*\"");
  std::wstring out = line;
  for (auto it = std::wsregex_iterator(line.begin(), line.end(), quoted); it != std::wsregex_iterator(); ++it) {
    // Only the inner characters change (i from 1 to length-2), keeping both quote marks and the
    // line length; for example `a "b(c" d(` becomes `a "###" d(`, so the name search no longer
    // sees the b( inside the quotes.
    for (std::ptrdiff_t i = 1; i + 1 < it->length(); ++i) out[static_cast<size_t>(it->position() + i)] = L'#';
  }
  return out;
}

struct Attribute {
  std::wregex name;   // a non-word character, then the name and "(", on the blanked line
  std::wregex value;  // the original expression, anchored at the name on the line itself
};

// The name goes into the pattern unescaped, and every name used here is letters and underscores.
// The leading class rejects a name that is the tail of a longer word, so the V( inside UV( is not
// taken for V.
Attribute attribute(const std::wstring& name, const std::wstring& expression) {
  return {std::wregex(L"[^A-Za-z0-9_]" + name + L"\\("), std::wregex(expression)};
}

// First capture of the first occurrence that is not preceded by a word character, lies
// outside quotes and matches the whole expression.
std::optional<String> find(const Attribute& a, const std::wstring& line, const std::wstring& blanked) {
  const std::wstring guarded = L" " + blanked;  // guarded[k] is the character before line[k]
  size_t from = 0;
  std::wsmatch m;
  while (from < guarded.size() &&
         std::regex_search(guarded.cbegin() + static_cast<std::ptrdiff_t>(from), guarded.cend(), m, a.name)) {
    // m.position counts from the search start, so adding from gives the guard character's index in
    // guarded, which is the index in line where the name begins.
    const size_t at = from + static_cast<size_t>(m.position(0));
    std::wsmatch v;
    // match_continuous makes the value start exactly at the name; if it fails, for example M(a)
    // where digits are required, the search resumes one character later, so `M(a) M(2)` yields 2
    // from the second occurrence at index 5.
    if (std::regex_search(line.cbegin() + static_cast<std::ptrdiff_t>(at), line.cend(), v, a.value,
                          std::regex_constants::match_continuous)) {
      // Group 1 is read from the unmasked line, so a quoted capture keeps its original characters.
      return narrowUnits(v[1].str());
    }
    from = at + 1;
  }
  return std::nullopt;
}

// Splits on runs of spaces and tabs and drops empty pieces; an empty or all-blank capture gives an
// empty vector.
std::vector<String> splitBlanks(const String& capture) {
  static const std::wregex token(L"[^ \\t]+");
  const std::wstring w = wide(capture);
  std::vector<String> out;
  for (auto it = std::wsregex_iterator(w.begin(), w.end(), token); it != std::wsregex_iterator(); ++it) {
    out.push_back(narrowUnits(it->str()));
  }
  return out;
}

struct Line {
  std::wstring text;
  std::wstring blanked;
  // text is declared before blanked, so it is initialized first and blanked is built from the
  // trimmed text, keeping positions in the two strings equal.
  explicit Line(const String& raw) : text(wide(raw.trimmed())), blanked(blankQuoted(text)) {}
  std::optional<String> operator[](const Attribute& a) const { return find(a, text, blanked); }
};

}  // namespace

// The leading count on a face line is not read, so the number of vertices comes only from the
// tokens inside V(...).
MqoFaceValues parseFaceLine(const String& raw) {
  // The attributes are function statics, so each regex is compiled once, on the first call.
  static const Attribute V = attribute(L"V", L"V\\(([^\\)]+)\\)");
  static const Attribute M = attribute(L"M", L"M\\((\\d+)\\)");
  static const Attribute UID = attribute(L"UID", L"UID\\((\\d+)\\)");
  static const Attribute UV = attribute(L"UV", L"UV\\(([^\\)]+)\\)");
  static const Attribute CRS = attribute(L"CRS", L"CRS\\(([^\\)]+)\\)");
  const Line line(raw);
  MqoFaceValues face;
  if (auto c = line[V]) {
    for (const String& t : splitBlanks(*c)) face.vertexIndices.push_back(s3d::ParseInt(t));
  }
  if (auto c = line[M]) face.material = s3d::ParseInt(*c);
  if (auto c = line[UID]) face.uid = s3d::ParseInt(*c);
  if (auto c = line[UV]) {
    const std::vector<String> t = splitBlanks(*c);
    // Tokens are taken in pairs and an odd last token is dropped; for example five tokens give two
    // UV pairs.
    for (size_t i = 0; 2 * i + 1 < t.size(); ++i) face.uvs.push_back({s3d::ParseFloat(t[2 * i]), s3d::ParseFloat(t[2 * i + 1])});
  }
  if (auto c = line[CRS]) {
    for (const String& t : splitBlanks(*c)) face.crs.push_back(s3d::ParseFloat(t));
  }
  return face;
}

MqoMaterial parseMaterialLine(const String& raw) {
  // Anchored at the start of the trimmed line; an empty name "" matches with an empty capture, and
  // a line without a leading quote leaves name unset.
  static const std::wregex name(L"^\\\"([^\\\"]*)\\\"");
  static const Attribute shader = attribute(L"shader", L"shader\\((\\d+)\\)");
  static const Attribute dbls = attribute(L"dbls", L"dbls\\((\\d+)\\)");
  static const Attribute col = attribute(L"col", L"col\\(([^\\)]+)\\)");
  static const Attribute spcCol = attribute(L"spc_col", L"spc_col\\(([^\\)]+)\\)");
  static const Attribute ambCol = attribute(L"amb_col", L"amb_col\\(([^\\)]+)\\)");
  static const Attribute dif = attribute(L"dif", L"dif\\(([^\\)]+)\\)");
  // amb( is not found inside amb_col( because the name pattern requires ( directly after amb.
  static const Attribute amb = attribute(L"amb", L"amb\\(([^\\)]+)\\)");
  static const Attribute emi = attribute(L"emi", L"emi\\(([^\\)]+)\\)");
  static const Attribute spc = attribute(L"spc", L"spc\\(([^\\)]+)\\)");
  static const Attribute power = attribute(L"power", L"power\\(([^\\)]+)\\)");
  static const Attribute reflect = attribute(L"reflect", L"reflect\\(([^\\)]+)\\)");
  static const Attribute refract = attribute(L"refract", L"refract\\(([^\\)]+)\\)");
  // The value is matched on the unmasked line, so a path containing parentheses is captured whole,
  // while the name search still finds tex( because it lies outside the quotes.
  static const Attribute tex = attribute(L"tex", L"tex\\(\\\"([^\\\"]*)\\\"\\)");
  static const Attribute aplane = attribute(L"aplane", L"aplane\\(\\\"([^\\\"]*)\\\"\\)");
  static const Attribute bump = attribute(L"bump", L"bump\\(\\\"([^\\\"]*)\\\"\\)");

  const Line line(raw);
  MqoMaterial m;
  std::wsmatch nm;
  if (std::regex_search(line.text, nm, name)) m.name = narrowUnits(nm[1].str());
  if (auto c = line[shader]) m.shader = s3d::ParseInt(*c);
  if (auto c = line[dbls]) m.dbls = s3d::ParseInt(*c);
  if (auto c = line[col]) {
    const std::vector<String> t = splitBlanks(*c);
    // With fewer than four tokens, col is left alone and no colour is copied.
    if (t.size() >= 4) {
      m.col = {s3d::ParseFloat(t[0]), s3d::ParseFloat(t[1]), s3d::ParseFloat(t[2]), s3d::ParseFloat(t[3])};
      // col's red, green and blue become the default for spc_col and amb_col; the loop below runs
      // afterwards, so an explicit spc_col(...) or amb_col(...) overrides this copy wherever it
      // stands in the line.
      m.spc_col.r = m.amb_col.r = m.col.r;
      m.spc_col.g = m.amb_col.g = m.col.g;
      m.spc_col.b = m.amb_col.b = m.col.b;
    }
  }
  // Each pair maps an attribute to a pointer to member; at least three tokens are required and
  // only r, g and b are written, so fewer tokens leave the field as it was.
  for (auto [a, field] : {std::pair{&spcCol, &MqoMaterial::spc_col}, std::pair{&ambCol, &MqoMaterial::amb_col}}) {
    if (auto c = line[*a]) {
      const std::vector<String> t = splitBlanks(*c);
      if (t.size() >= 3) {
        (m.*field).r = s3d::ParseFloat(t[0]);
        (m.*field).g = s3d::ParseFloat(t[1]);
        (m.*field).b = s3d::ParseFloat(t[2]);
      }
    }
  }
  for (auto [a, field] : {std::pair{&dif, &MqoMaterial::dif}, std::pair{&amb, &MqoMaterial::amb},
                          std::pair{&emi, &MqoMaterial::emi}, std::pair{&spc, &MqoMaterial::spc},
                          std::pair{&power, &MqoMaterial::power}, std::pair{&reflect, &MqoMaterial::reflect},
                          std::pair{&refract, &MqoMaterial::refract}}) {
    // The whole capture, blanks included, goes to a single ParseFloat call.
    if (auto c = line[*a]) m.*field = s3d::ParseFloat(*c);
  }
  // Paths are stored as captured, with no trimming or splitting.
  if (auto c = line[tex]) m.tex = *c;
  if (auto c = line[aplane]) m.aplane = *c;
  if (auto c = line[bump]) m.bump = *c;
  return m;
}

}  // namespace vantrel::oracle
