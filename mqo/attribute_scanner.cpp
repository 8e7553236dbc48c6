#include "mqo/attribute_scanner.h"

#include <algorithm>

namespace vantrel {
namespace {

template <LineUnit Char>
bool isWordUnit(Char c) {
  return (c >= Char('a') && c <= Char('z')) || (c >= Char('A') && c <= Char('Z')) || (c >= Char('0') && c <= Char('9')) ||
         c == Char('_');
}

template <LineUnit Char>
bool sameName(std::basic_string_view<Char> word, std::string_view name) {
  return word.size() == name.size() && std::equal(word.begin(), word.end(), name.begin(), [](Char a, char b) {
           return a == static_cast<Char>(b);
         });
}

// The value starting at pos (just after the opening parenthesis) when it fits the shape.
template <LineUnit Char>
std::optional<std::basic_string_view<Char>> valueAt(std::basic_string_view<Char> line, std::size_t pos, ValueShape shape) {
  using View = std::basic_string_view<Char>;
  switch (shape) {
    case ValueShape::Text: {
      const std::size_t close = findAscii(line, Char(')'), pos);
      if (close == View::npos || close == pos) return std::nullopt;
      return line.substr(pos, close - pos);
    }
    case ValueShape::Digits: {
      std::size_t end = pos;
      while (end < line.size() && line[end] >= Char('0') && line[end] <= Char('9')) ++end;
      if (end == pos || end == line.size() || line[end] != Char(')')) return std::nullopt;
      return line.substr(pos, end - pos);
    }
    case ValueShape::Quoted: {
      if (pos >= line.size() || line[pos] != Char('"')) return std::nullopt;
      const std::size_t close = findAscii(line, Char('"'), pos + 1);
      if (close == View::npos || close + 1 >= line.size() || line[close + 1] != Char(')')) return std::nullopt;
      return line.substr(pos + 1, close - pos - 1);
    }
  }
  return std::nullopt;
}

// The word right before a "(" is a candidate name; fills the patterns it matches.
template <LineUnit Char>
void tryCandidate(std::basic_string_view<Char> line, std::size_t paren, std::span<const AttributePattern> patterns,
                  std::span<std::optional<std::basic_string_view<Char>>> values, std::size_t& missing) {
  std::size_t start = paren;
  while (start > 0 && isWordUnit(line[start - 1])) --start;
  if (start == paren) return;
  const std::basic_string_view<Char> word = line.substr(start, paren - start);
  for (std::size_t k = 0; k < patterns.size(); ++k) {
    if (values[k] || !sameName(word, patterns[k].name)) continue;
    values[k] = valueAt(line, paren + 1, patterns[k].shape);
    if (values[k]) --missing;
  }
}

}  // namespace

// Every "(" outside quoted text ends a candidate name. A "(" is inside quoted text when an
// odd number of quotes stand before it and another one follows, since a quote without a
// later partner quotes nothing. Face lines hold no quotes, so they take the quick path.
template <LineUnit Char>
void scanAttributes(std::basic_string_view<Char> line, std::span<const AttributePattern> patterns,
                    std::span<std::optional<std::basic_string_view<Char>>> values) {
  using View = std::basic_string_view<Char>;
  std::size_t missing = patterns.size();
  const std::size_t firstQuote = findAscii(line, Char('"'));
  if (firstQuote == View::npos) {
    for (std::size_t p = findAscii(line, Char('(')); p != View::npos && missing > 0; p = findAscii(line, Char('('), p + 1)) {
      tryCandidate(line, p, patterns, values, missing);
    }
    return;
  }
  const std::size_t lastQuote = line.rfind(Char('"'));
  std::size_t quotes = 0;
  for (std::size_t i = 0; i < line.size() && missing > 0; ++i) {
    if (line[i] == Char('"')) ++quotes;
    if (line[i] != Char('(')) continue;
    if (quotes % 2 == 1 && lastQuote > i) continue;
    tryCandidate(line, i, patterns, values, missing);
  }
}

template void scanAttributes(std::u16string_view, std::span<const AttributePattern>,
                             std::span<std::optional<std::u16string_view>>);
template void scanAttributes(std::string_view, std::span<const AttributePattern>, std::span<std::optional<std::string_view>>);

}  // namespace vantrel
