#include "mqo/line_scan.h"

#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/parse.h"

namespace vantrel {
namespace {

template <LineUnit Char>
bool isTrimmed(Char c) {
  const auto u = static_cast<std::make_unsigned_t<Char>>(c);
  return u <= 0x20 || (u >= 0x7F && u <= 0x9F);
}
template <LineUnit Char>
bool isBlank(Char c) {
  return c == Char(' ') || c == Char('\t');
}

// s3d::ParseFloat and s3d::ParseInt of a token, whose units are the bytes or the text.
double parseFloat(TextView token) { return s3d::ParseFloat(token); }
double parseFloat(std::string_view token) { return s3d::ParseFloat(token); }
s3d::int32 parseInt(TextView token) { return s3d::ParseInt(token); }
s3d::int32 parseInt(std::string_view token) { return s3d::ParseInt(token); }

// LF units in fixed blocks, which the compiler turns into vector compares.
template <class Char>
std::size_t lineFeedsIn(const Char* units, std::size_t n) {
  constexpr std::size_t kBlock = 32;
  std::size_t count = 0;
  std::size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    unsigned inBlock = 0;
    for (std::size_t j = 0; j < kBlock; ++j) inBlock += units[i + j] == Char('\n') ? 1u : 0u;
    count += inBlock;
  }
  for (; i < n; ++i) count += units[i] == Char('\n') ? 1 : 0;
  return count;
}

}  // namespace

std::size_t countLineFeeds(TextView text) { return lineFeedsIn(text.data(), text.size()); }
std::size_t countLineFeeds(std::string_view bytes) { return lineFeedsIn(bytes.data(), bytes.size()); }

template <LineUnit Char>
std::basic_string_view<Char> trimView(std::basic_string_view<Char> line) {
  std::size_t b = 0;
  std::size_t e = line.size();
  while (b < e && isTrimmed(line[b])) ++b;
  while (e > b && isTrimmed(line[e - 1])) --e;
  return line.substr(b, e - b);
}

template <LineUnit Char>
bool BasicBlankTokens<Char>::next(View& token) {
  const std::size_t n = text_.size();
  while (pos_ < n && isBlank(text_[pos_])) ++pos_;
  if (pos_ == n) return false;
  const std::size_t start = pos_;
  while (pos_ < n && !isBlank(text_[pos_])) ++pos_;
  token = text_.substr(start, pos_ - start);
  return true;
}

template <LineUnit Char>
std::size_t BasicBlankTokens<Char>::countLeft() const {
  std::size_t count = 0;
  bool inToken = false;
  for (std::size_t i = pos_; i < text_.size(); ++i) {
    const bool blank = isBlank(text_[i]);
    if (!blank && !inToken) ++count;
    inToken = !blank;
  }
  return count;
}

TextView blankToken(TextView text, std::size_t index) {
  BlankTokens tokens(text);
  TextView token;
  for (std::size_t i = 0; tokens.next(token); ++i) {
    if (i == index) return token;
  }
  return {};
}

bool holdsOutsideQuotes(TextView text, char16_t c) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == c) return true;
    if (text[i] == u'"') {
      const std::size_t close = findAscii(text, u'"', i + 1);
      if (close != TextView::npos) i = close;
    }
  }
  return false;
}

namespace {

// Reads text from pos up to the next blank or its end, leaving pos there. True when that
// token is a plain decimal, [+-] digits [. digits] with at most 15 digits: the digits fit a
// double exactly and so does the power of ten, so one division rounds correctly, as strtod
// does. Other tokens go to ParseFloat.
template <LineUnit Char>
bool scanPlainDecimal(std::basic_string_view<Char> text, std::size_t& pos, double& value) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const std::size_t n = text.size();
  const Char* s = text.data();
  std::size_t i = pos;
  const bool negative = i < n && s[i] == Char('-');
  if (i < n && (negative || s[i] == Char('+'))) ++i;
  // digits and the fraction's digits in two tight loops; the mantissa may wrap only when
  // there are too many digits, and then the token is not plain anyway
  std::uint64_t mantissa = 0;
  const std::size_t whole = i;
  const auto digit = [](Char c) { return static_cast<unsigned>(static_cast<std::make_unsigned_t<Char>>(c)) - 48u; };
  for (unsigned d; i < n && (d = digit(s[i])) < 10; ++i) mantissa = mantissa * 10 + d;
  std::size_t digits = i - whole;
  std::size_t fraction = 0;
  if (i < n && s[i] == Char('.')) {
    const std::size_t first = ++i;
    for (unsigned d; i < n && (d = digit(s[i])) < 10; ++i) mantissa = mantissa * 10 + d;
    fraction = i - first;
    digits += fraction;
  }
  const bool ended = i == n || isBlank(s[i]);
  while (i < n && !isBlank(s[i])) ++i;
  pos = i;
  if (!ended || digits == 0 || digits > 15) return false;
  value = static_cast<double>(mantissa) / kPow10[fraction];
  if (negative) value = -value;
  return true;
}

}  // namespace

template <LineUnit Char>
double realOf(std::basic_string_view<Char> text) {
  std::size_t pos = 0;
  double value = 0;
  return scanPlainDecimal(text, pos, value) && pos == text.size() ? value : parseFloat(text);
}

template <LineUnit Char>
bool BasicBlankTokens<Char>::nextReal(double& value) {
  const std::size_t n = text_.size();
  while (pos_ < n && isBlank(text_[pos_])) ++pos_;
  if (pos_ == n) return false;
  const std::size_t start = pos_;
  if (!scanPlainDecimal(text_, pos_, value)) value = parseFloat(text_.substr(start, pos_ - start));
  return true;
}

// A decimal without sign or leading zero (ParseInt reads those as octal) fits int32 with up
// to nine digits.
template <LineUnit Char>
bool BasicBlankTokens<Char>::nextInteger(s3d::int32& value) {
  View token;
  if (!next(token)) return false;
  if (token.size() > 9 || token[0] < Char('1') || token[0] > Char('9')) {
    value = parseInt(token);
    return true;
  }
  s3d::int32 v = 0;
  for (const Char c : token) {
    if (c < Char('0') || c > Char('9')) {
      value = parseInt(token);
      return true;
    }
    v = v * 10 + (c - Char('0'));
  }
  value = v;
  return true;
}

template std::basic_string_view<char16_t> trimView(std::basic_string_view<char16_t>);
template std::basic_string_view<char> trimView(std::basic_string_view<char>);
template class BasicBlankTokens<char16_t>;
template class BasicBlankTokens<char>;
template double realOf(std::basic_string_view<char16_t>);
template double realOf(std::basic_string_view<char>);

}  // namespace vantrel
