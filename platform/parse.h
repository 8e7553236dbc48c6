// Number parsing and formatting with the C library's rules, never locale-dependent.
#pragma once

#include <string_view>

#include "platform/string.h"

namespace s3d {

// Leading blanks, optional sign, automatic radix (0x hex, 0 octal, else decimal);
// stops at the first character that does not fit; no digits gives 0; clamped to int32.
int32 ParseInt(std::u16string_view text);
int32 ParseInt(std::string_view bytes);  // the same over bytes; those from 0x80 on fit no number
// strtod in the "C" locale: leading white space skipped, longest valid prefix, 0.0 when none.
double ParseFloat(std::u16string_view text);
double ParseFloat(std::string_view bytes);

// Decimal text of value, filled on the left with fill up to width; never cut.
String Pad(int64 value, int width, char16_t fill);
String ToString(int64 value);

}  // namespace s3d
