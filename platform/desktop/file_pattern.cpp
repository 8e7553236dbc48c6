/*
 * Splits a Windows filter string into glob patterns and matches names against them byte by byte,
 * folding only ASCII letters so names that are not UTF-8 still match.
 */
#include "platform/desktop/file_pattern.h"

namespace s3d::desktop {

namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

Array<std::string> SplitFilePatterns(std::string_view patterns) {
  Array<std::string> out;
  while (true) {
    const size_t end = patterns.find(';');
    const std::string_view part = trimmed(patterns.substr(0, end));
    // Blank parts are dropped: " *.mqo ; ;*.*" gives "*.mqo" and "*".
    if (!part.empty()) out.emplace_back(part == "*.*" ? "*" : part);
    if (end == std::string_view::npos) break;
    patterns.remove_prefix(end + 1);
  }
  if (out.empty()) out.emplace_back("*");
  return out;
}

// Greedy with one backtrack point: linear in practice, never exponential.
bool MatchesFilePattern(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || asciiLower(pattern[p]) == asciiLower(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // On a mismatch after a '*', that star absorbs one more byte and matching restarts just
      // after it: "*.mqo" against "a.b.mqo" tries the '.' after "a", fails on "b", then succeeds
      // from ".mqo".
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace s3d::desktop
