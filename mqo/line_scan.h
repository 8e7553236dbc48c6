// Small scanners over one line of an MQO file, shared by the chunk readers and line parsers.
// They read a line as its units (char16_t), or as the bytes of a line in plain ASCII (char),
// which the list blocks take straight from the file.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/encoding.h"
#include "platform/types.h"

namespace vantrel {

using TextView = std::u16string_view;

template <class Char>
concept LineUnit = std::same_as<Char, char16_t> || std::same_as<Char, char>;

// The line without leading and trailing code units up to U+0020 and from U+007F to U+009F
// (bytes: the line is plain ASCII).
template <LineUnit Char>
std::basic_string_view<Char> trimView(std::basic_string_view<Char> line);
inline TextView trimView(TextView line) { return trimView<char16_t>(line); }
inline std::string_view trimView(std::string_view line) { return trimView<char>(line); }

// Tokens of a text: runs of spaces and tabs separate them, and no token is ever empty.
template <LineUnit Char>
class BasicBlankTokens {
 public:
  using View = std::basic_string_view<Char>;
  explicit BasicBlankTokens(View text) : text_(text) {}
  // The next token, or false when none is left.
  bool next(View& token);
  // The next token as a real (s3d::ParseFloat) or integer (s3d::ParseInt), read in the same
  // pass that finds the token's end; false when no token is left.
  bool nextReal(double& value);
  bool nextInteger(s3d::int32& value);
  // Number of tokens left, without consuming them.
  std::size_t countLeft() const;

 private:
  View text_;
  std::size_t pos_ = 0;
};
using BlankTokens = BasicBlankTokens<char16_t>;
BasicBlankTokens(std::string_view) -> BasicBlankTokens<char>;
BasicBlankTokens(TextView) -> BasicBlankTokens<char16_t>;

// The first N tokens of a line (fewer when it has fewer); returns how many it has in all.
template <std::size_t N, LineUnit Char>
std::size_t tokensOf(std::basic_string_view<Char> line, std::array<std::basic_string_view<Char>, N>& out) {
  BasicBlankTokens<Char> tokens(line);
  std::basic_string_view<Char> token;
  std::size_t count = 0;
  while (tokens.next(token)) {
    if (count < N) out[count] = token;
    ++count;
  }
  return count;
}

// The token'th token (from 0) of text, or an empty view when the text has fewer.
TextView blankToken(TextView text, std::size_t index);

// True when c occurs outside double-quoted text: a quote opens quoted text only when a
// later quote closes it, so a lone quote quotes nothing.
bool holdsOutsideQuotes(TextView text, char16_t c);

// s3d::ParseFloat of the text, with a quicker path for plain decimals such as "-12.345".
template <LineUnit Char>
double realOf(std::basic_string_view<Char> text);
inline double realOf(TextView text) { return realOf<char16_t>(text); }
inline double realOf(std::string_view text) { return realOf<char>(text); }

// Position of the first c at or after from, or npos; c must be below U+0080.
inline std::size_t findAscii(TextView text, char16_t c, std::size_t from = 0) {
  return s3d::encoding::findAsciiUnit(text, c, from);
}
inline std::size_t findAscii(std::string_view text, char c, std::size_t from = 0) { return text.find(c, from); }

// Number of LF units in the text, or LF bytes in the bytes.
std::size_t countLineFeeds(TextView text);
std::size_t countLineFeeds(std::string_view bytes);

inline bool holds(TextView text, char16_t c) { return findAscii(text, c) != TextView::npos; }
inline bool holds(TextView text, TextView part) { return text.find(part) != TextView::npos; }
inline bool beginsWith(TextView text, TextView prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace vantrel
