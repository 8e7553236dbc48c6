// Text encodings the program meets: UTF-8, UTF-16 LE/BE and code page 932 (glibc iconv "CP932").
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace s3d::encoding {

// Thrown by the first conversion that needs code page 932 when the system's iconv cannot
// open it (a minimal system without its conversion modules, or one out of file descriptors
// or memory right then): names must never come out empty or as '?' without a word.
class CodePage932Unavailable : public std::runtime_error {
 public:
  // systemError: why iconv_open failed when it was not for want of the conversion (EMFILE,
  // ENOMEM); 0 when this iconv has no code page 932.
  explicit CodePage932Unavailable(int systemError = 0);
  int systemError() const { return systemError_; }

 private:
  int systemError_ = 0;
};

enum class TextEncoding { UTF8, UTF8WithBOM, UTF16LE, UTF16BE, CP932 };

// Encoding of a whole file's bytes: a BOM decides (EF BB BF, FF FE, FE FF); else UTF-8
// when every byte from 0x80 up fits the lax UTF-8 pattern (lead C2..FD followed by one
// to five continuation bytes 80..BF; a sequence cut off by the end passes; empty is UTF-8);
// else code page 932.
TextEncoding detect(std::string_view bytes);
// Number of BOM bytes to skip for the encoding (3, 2 or 0).
size_t bomLength(TextEncoding e);

// Decoders: every undecodable byte or sequence becomes U+FFFD; the rest still decodes. Bytes
// of code page 932 beyond ASCII throw CodePage932Unavailable when iconv cannot convert them.
std::u16string decodeUTF8(std::string_view bytes);
std::u16string decodeUTF16LE(std::string_view bytes);
std::u16string decodeUTF16BE(std::string_view bytes);
std::u16string decodeCP932(std::string_view bytes);
// Decodes bytes (BOM included or not) in the given encoding, skipping a BOM when present.
std::u16string decode(std::string_view bytes, TextEncoding e);

// Appends the decoded bytes (no BOM handling) to out; the text reader decodes in chunks.
void appendDecoded(std::u16string& out, std::string_view bytes, TextEncoding e);

// The text with CRLF and every lone CR turned into one LF, as a whole file is read.
std::u16string withLineFeeds(std::u16string_view text);

// Number of leading bytes below 0x80.
size_t asciiPrefixLength(std::string_view bytes);

// Writes bytes below 0x80 to out as their units, bytes.size() of them.
void widenAscii(std::string_view bytes, char16_t* out);

// Position of the first unit c (below U+0080) at or after from, or npos. Searches the bytes
// with memchr, which is many times quicker than a loop over the units.
size_t findAsciiUnit(std::u16string_view text, char16_t c, size_t from = 0);

// The BOM's encoding; *found tells whether there is one.
TextEncoding detectBOM(std::string_view bytes, bool* found);
// The lax UTF-8 scan of detect(), over the whole of bytes.
bool scansAsUTF8(std::string_view bytes);

// The same scan fed piece by piece (a file read in blocks): a sequence may span pieces.
class LaxUTF8Scanner {
 public:
  // False as soon as a byte breaks the pattern; stays false.
  bool feed(std::string_view bytes);
  bool ok() const { return ok_; }

 private:
  int pending_ = 0;  // continuation bytes still expected
  bool ok_ = true;
};

// File-system names are bytes, mostly UTF-8. decodeNative keeps each byte that is not part of
// valid UTF-8 as the lone surrogate U+DC80..U+DCFF (U+DC00 + the byte, as Python's
// "surrogateescape" does) and encodeNative gives those bytes back, so a name survives the trip
// exactly; other unpaired surrogates become U+FFFD.
std::u16string decodeNative(std::string_view bytes);
std::string encodeNative(std::u16string_view text);

// Encoders. Unpaired surrogates become U+FFFD in UTF-8; characters code page 932
// lacks become its default character '?'; text beyond ASCII throws CodePage932Unavailable
// when iconv cannot convert code page 932.
std::string encodeUTF8(std::u16string_view text);
std::string encodeCP932(std::u16string_view text);

}  // namespace s3d::encoding
