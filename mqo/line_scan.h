// Small scanners over one line of an MQO file, shared by the chunk readers and line parsers.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/encoding.h"
#include "platform/types.h"

namespace vantrel {

using TextView = std::u16string_view;

// The line without leading and trailing code units up to U+0020 and from U+007F to U+009F.
TextView trimView(TextView line);

// Tokens of a text: runs of spaces and tabs separate them, and no token is ever empty.
class BlankTokens {
 public:
  explicit BlankTokens(TextView text) : text_(text) {}
  // The next token, or false when none is left.
  bool next(TextView& token);
  // The next token as a real (s3d::ParseFloat) or integer (s3d::ParseInt), read in the same
  // pass that finds the token's end; false when no token is left.
  bool nextReal(double& value);
  bool nextInteger(s3d::int32& value);
  // Number of tokens left, without consuming them.
  std::size_t countLeft() const;

 private:
  TextView text_;
  std::size_t pos_ = 0;
};

// The first N tokens of a line (fewer when it has fewer); returns how many it has in all.
template <std::size_t N>
std::size_t tokensOf(TextView line, std::array<TextView, N>& out) {
  BlankTokens tokens(line);
  TextView token;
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
double realOf(TextView text);

// Position of the first c at or after from, or npos; c must be below U+0080.
inline std::size_t findAscii(TextView text, char16_t c, std::size_t from = 0) {
  return s3d::encoding::findAsciiUnit(text, c, from);
}

// Number of LF units in the text, or LF bytes in the bytes.
std::size_t countLineFeeds(TextView text);
std::size_t countLineFeeds(std::string_view bytes);

inline bool holds(TextView text, char16_t c) { return findAscii(text, c) != TextView::npos; }
inline bool holds(TextView text, TextView part) { return text.find(part) != TextView::npos; }
inline bool beginsWith(TextView text, TextView prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace vantrel
