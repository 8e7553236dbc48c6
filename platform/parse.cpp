/*
 * Parses numbers from UTF-16 text or bytes, with one template serving both, and formats integers
 * as text. Integers are read by hand so the radix rule and the int32 clamp hold. Floats go through
 * std::from_chars for plain decimal text, and through strtod_l in a "C" locale, made once, for
 * everything else.
 */
#include "platform/parse.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>
#include <type_traits>

namespace s3d {
namespace {

// Units of the text, or bytes (those from 0x80 on belong to no number).
template <class Char>
unsigned unit(Char c) {
  return static_cast<std::make_unsigned_t<Char>>(c);
}

template <class Char>
bool isSpace(Char c) {
  const unsigned u = unit(c);
  return u == ' ' || (u >= '\t' && u <= '\r');
}

template <class Char>
int digitValue(Char c) {
  const unsigned u = unit(c);
  if (u >= '0' && u <= '9') return static_cast<int>(u - '0');
  if (u >= 'a' && u <= 'z') return static_cast<int>(u - 'a' + 10);
  if (u >= 'A' && u <= 'Z') return static_cast<int>(u - 'A' + 10);
  // 99 is above every radix used, so any other character ends the digits.
  return 99;
}

locale_t cLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

template <class Char>
int32 parseInt(std::basic_string_view<Char> t) {
  size_t i = 0;
  const size_t n = t.size();
  while (i < n && isSpace(t[i])) ++i;
  bool negative = false;
  if (i < n && (t[i] == Char('+') || t[i] == Char('-'))) {
    negative = t[i] == Char('-');
    ++i;
  }
  int radix = 10;
  if (i < n && t[i] == Char('0')) {
    // The prefix counts only when a hex digit follows it: "0xg" is read as octal, stops at the x
    // and gives 0.
    if (i + 2 < n && (t[i + 1] == Char('x') || t[i + 1] == Char('X')) && digitValue(t[i + 2]) < 16) {
      radix = 16;
      i += 2;
    } else {
      // The leading 0 is then read as an octal digit, so "017" gives 15.
      radix = 8;
    }
  }
  // Magnitude saturates just past the int32 range; the sign decides the clamp.
  constexpr int64 kLimit = int64{1} << 32;
  int64 value = 0;
  for (; i < n; ++i) {
    const int d = digitValue(t[i]);
    if (d >= radix) break;
    value = value * radix + d;
    // Capping at 2^32 keeps value * 16 + d within int64: "99999999999" stops at 4294967296 and
    // returns 2147483647, or -2147483648 when negative.
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32>::max()) return std::numeric_limits<int32>::max();
  if (value < std::numeric_limits<int32>::min()) return std::numeric_limits<int32>::min();
  return static_cast<int32>(value);
}

template <class Char>
double parseFloat(std::basic_string_view<Char> t) {
  size_t i = 0;
  const size_t n = t.size();
  while (i < n && isSpace(t[i])) ++i;
  // Only ASCII can belong to a number; copy the candidate prefix to bytes.
  char buf[128];
  size_t len = 0;
  bool plain = true;  // [+-]digits[.digits][e[+-]digits]: from_chars gives strtod's result
  for (size_t j = i; j < n && len < sizeof(buf) - 1; ++j) {
    const Char c = t[j];
    if (unit(c) >= 0x80 || isSpace(c)) break;
    buf[len++] = static_cast<char>(c);
  }
  // A full buffer may have cut the text short, so the C library reads it whole.
  if (len == sizeof(buf) - 1) plain = false;
  buf[len] = '\0';
  const char* first = buf;
  if (len > 0 && buf[0] == '+') ++first;
  if (plain) {
    const char* p = first;
    if (*p == '-') ++p;
    // Texts that from_chars reads differently from strtod (a second sign, a hex prefix, inf or
    // nan) go to strtod.
    if (*p == '+' || *p == '-') plain = false;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) plain = false;
    if (*p == 'i' || *p == 'I' || *p == 'n' || *p == 'N') plain = false;
  }
  if (plain) {
    double value = 0.0;
    const auto r = std::from_chars(first, buf + len, value, std::chars_format::general);
    if (r.ec == std::errc()) return value;
    // No digits gives 0.0, as strtod would; other errors, such as out of range, fall through to
    // strtod's own result.
    if (r.ec == std::errc::invalid_argument) return 0.0;
  }
  // Hex floats, inf/nan, out-of-range values and very long texts: the C library itself.
  std::string bytes;
  for (size_t j = i; j < n; ++j) {
    if (unit(t[j]) >= 0x80 || t[j] == Char('\0')) break;
    bytes.push_back(static_cast<char>(t[j]));
  }
  return strtod_l(bytes.c_str(), nullptr, cLocale());
}

}  // namespace

int32 ParseInt(std::u16string_view text) { return parseInt(text); }
int32 ParseInt(std::string_view bytes) { return parseInt(bytes); }
double ParseFloat(std::u16string_view text) { return parseFloat(text); }
double ParseFloat(std::string_view bytes) { return parseFloat(bytes); }

String ToString(int64 value) {
  const std::string s = std::to_string(value);
  return String(s.begin(), s.end());
}

String Pad(int64 value, int width, char16_t fill) {
  String s = ToString(value);
  // A text already width units or longer stays whole; Pad(-5, 4, u'0') gives "00-5", with the fill
  // going before the sign.
  if (static_cast<int>(s.size()) < width) s.insert(s.begin(), static_cast<size_t>(width) - s.size(), fill);
  return s;
}

}  // namespace s3d
