#include "mqo/attribute_scanner.h"

namespace vantrel {
namespace {

bool isWordUnit(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// The value starting at pos (just after the opening parenthesis) when it fits the shape.
std::optional<TextView> valueAt(TextView line, std::size_t pos, ValueShape shape) {
  switch (shape) {
    case ValueShape::Text: {
      const std::size_t close = findAscii(line, u')', pos);
      if (close == TextView::npos || close == pos) return std::nullopt;
      return line.substr(pos, close - pos);
    }
    case ValueShape::Digits: {
      std::size_t end = pos;
      while (end < line.size() && line[end] >= u'0' && line[end] <= u'9') ++end;
      if (end == pos || end == line.size() || line[end] != u')') return std::nullopt;
      return line.substr(pos, end - pos);
    }
    case ValueShape::Quoted: {
      if (pos >= line.size() || line[pos] != u'"') return std::nullopt;
      const std::size_t close = findAscii(line, u'"', pos + 1);
      if (close == TextView::npos || close + 1 >= line.size() || line[close + 1] != u')') return std::nullopt;
      return line.substr(pos + 1, close - pos - 1);
    }
  }
  return std::nullopt;
}

// The word right before a "(" is a candidate name; fills the patterns it matches.
void tryCandidate(TextView line, std::size_t paren, std::span<const AttributePattern> patterns,
                  std::span<std::optional<TextView>> values, std::size_t& missing) {
  std::size_t start = paren;
  while (start > 0 && isWordUnit(line[start - 1])) --start;
  if (start == paren) return;
  const TextView word = line.substr(start, paren - start);
  for (std::size_t k = 0; k < patterns.size(); ++k) {
    if (values[k] || patterns[k].name != word) continue;
    values[k] = valueAt(line, paren + 1, patterns[k].shape);
    if (values[k]) --missing;
  }
}

}  // namespace

// Every "(" outside quoted text ends a candidate name. A "(" is inside quoted text when an
// odd number of quotes stand before it and another one follows, since a quote without a
// later partner quotes nothing. Face lines hold no quotes, so they take the quick path.
void scanAttributes(TextView line, std::span<const AttributePattern> patterns,
                    std::span<std::optional<TextView>> values) {
  std::size_t missing = patterns.size();
  const std::size_t firstQuote = findAscii(line, u'"');
  if (firstQuote == TextView::npos) {
    for (std::size_t p = findAscii(line, u'('); p != TextView::npos && missing > 0; p = findAscii(line, u'(', p + 1)) {
      tryCandidate(line, p, patterns, values, missing);
    }
    return;
  }
  const std::size_t lastQuote = line.rfind(u'"');
  std::size_t quotes = 0;
  for (std::size_t i = 0; i < line.size() && missing > 0; ++i) {
    if (line[i] == u'"') ++quotes;
    if (line[i] != u'(') continue;
    if (quotes % 2 == 1 && lastQuote > i) continue;
    tryCandidate(line, i, patterns, values, missing);
  }
}

}  // namespace vantrel
