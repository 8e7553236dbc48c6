#include "platform/encoding.h"

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

namespace s3d::encoding {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Number of continuation bytes the lax pattern wants after a lead byte, or -1 when the
// byte cannot start a sequence (80..C1, FE, FF).
int laxTrailCount(unsigned char c) {
  if (c < 0xC2) return -1;
  if (c < 0xE0) return 1;
  if (c < 0xF0) return 2;
  if (c < 0xF8) return 3;
  if (c < 0xFC) return 4;
  if (c < 0xFE) return 5;
  return -1;
}

constexpr const char* kNativeUTF16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

thread_local int converterError = 0;  // errno of the last iconv_open that failed

// The descriptor, or nullptr with converterError set.
iconv_t openConverter(const char* to, const char* from) {
  const iconv_t cd = iconv_open(to, from);
  if (cd != reinterpret_cast<iconv_t>(-1)) return cd;
  int error = errno;
  if (error == EINVAL) {
    // also what glibc says when it could not open the conversion's module: out of file
    // descriptors is told as that
    const int probe = ::open("/", O_PATH | O_CLOEXEC);
    if (probe >= 0) ::close(probe);
    error = probe < 0 && (errno == EMFILE || errno == ENFILE) ? errno : 0;
  }
  converterError = error;  // 0: this iconv has no such conversion
  return nullptr;
}

// glibc iconv descriptors are not thread safe: one pair per thread, opened on first use and
// kept for the thread's life. No destructor: a thread_local with one, first touched when
// memory is short, makes the C library abort instead of failing like any other allocation.
// One that could not be opened is tried again at the next use: running out of file
// descriptors or memory passes.
iconv_t fromCP932() {
  thread_local iconv_t cd = nullptr;
  if (cd == nullptr) cd = openConverter(kNativeUTF16, "CP932");
  return cd;
}

iconv_t toCP932() {
  thread_local iconv_t cd = nullptr;
  if (cd == nullptr) cd = openConverter("CP932", kNativeUTF16);
  return cd;
}

std::string unavailableText(int systemError) {
  const char* text = systemError != 0 ? ::strerrordesc_np(systemError) : nullptr;
  return text != nullptr ? std::string(text) : std::string("this system's iconv cannot convert code page 932 (CP932)");
}

}  // namespace

CodePage932Unavailable::CodePage932Unavailable(int systemError)
    : std::runtime_error(unavailableText(systemError)), systemError_(systemError) {}

namespace {

// Decodes a non-ASCII run of code page 932 bytes with iconv; a byte iconv refuses (a lead
// byte without its trail, a trail-less lead at the end, an unmapped pair) becomes U+FFFD
// and decoding goes on with the next byte.
void appendCP932Run(std::u16string& out, const char* data, size_t size) {
  iconv_t cd = fromCP932();
  if (cd == nullptr) throw CodePage932Unavailable(converterError);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  const size_t start = out.size();
  // at most one UTF-16 unit per input byte
  out.resize(start + size);
  char* inPtr = const_cast<char*>(data);
  size_t inLeft = size;
  char* outBase = reinterpret_cast<char*>(out.data() + start);
  char* outPtr = outBase;
  size_t outLeft = size * sizeof(char16_t);
  while (inLeft > 0) {
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (r != static_cast<size_t>(-1)) break;
    if (errno == EILSEQ || errno == EINVAL) {
      if (outLeft < sizeof(char16_t)) break;  // cannot happen: one unit per byte at most
      const char16_t rep = kReplacement;
      std::memcpy(outPtr, &rep, sizeof rep);
      outPtr += sizeof rep;
      outLeft -= sizeof rep;
      ++inPtr;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      continue;
    }
    break;  // E2BIG cannot happen; anything else: stop here
  }
  out.resize(start + static_cast<size_t>(outPtr - outBase) / sizeof(char16_t));
  if (inLeft > 0) out.append(inLeft, kReplacement);
}

void appendUTF8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::u16string decodeUTF16(std::string_view bytes, bool bigEndian) {
  std::u16string out;
  out.resize(bytes.size() / 2);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned hi = bigEndian ? p[2 * i] : p[2 * i + 1];
    const unsigned lo = bigEndian ? p[2 * i + 1] : p[2 * i];
    out[i] = static_cast<char16_t>((hi << 8) | lo);
  }
  if (bytes.size() % 2 != 0) out.push_back(kReplacement);
  return out;
}

}  // namespace

bool LaxUTF8Scanner::feed(std::string_view bytes) {
  if (!ok_) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n; ++i) {
    if (pending_ == 0) {
      i += asciiPrefixLength(bytes.substr(i));
      if (i >= n) break;
    }
    const unsigned char c = p[i];
    if (pending_ > 0) {
      if (!isContinuation(c)) return ok_ = false;
      --pending_;
      continue;
    }
    if (c < 0x80) continue;
    const int trail = laxTrailCount(c);
    if (trail < 0) return ok_ = false;
    pending_ = trail;
  }
  return ok_;
}

TextEncoding detectBOM(std::string_view bytes, bool* found) {
  *found = true;
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return TextEncoding::UTF8WithBOM;
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") return TextEncoding::UTF16LE;
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return TextEncoding::UTF16BE;
  *found = false;
  return TextEncoding::UTF8;
}

std::u16string withLineFeeds(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
      out.push_back(u'\n');
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool scansAsUTF8(std::string_view bytes) {
  LaxUTF8Scanner scanner;
  return scanner.feed(bytes);
}

TextEncoding detect(std::string_view bytes) {
  bool bom = false;
  const TextEncoding e = detectBOM(bytes, &bom);
  if (bom) return e;
  return scansAsUTF8(bytes) ? TextEncoding::UTF8 : TextEncoding::CP932;
}

size_t bomLength(TextEncoding e) {
  switch (e) {
    case TextEncoding::UTF8WithBOM:
      return 3;
    case TextEncoding::UTF16LE:
    case TextEncoding::UTF16BE:
      return 2;
    default:
      return 0;
  }
}

namespace {
// What becomes of bytes that are not strict UTF-8.
enum class BadBytes { replaced, escaped };
}  // namespace

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF. Whatever
// breaks that (which the lax scan may let through) becomes one U+FFFD per maximal bad
// prefix (or, escaped, U+DC00 + each of its bytes), and decoding goes on with the next byte.
size_t asciiPrefixLength(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  // blocks of 32 bytes, which the compiler turns into vector operations, then eight at a time
  constexpr size_t kBlock = 32;
  for (; i + kBlock <= n; i += kBlock) {
    unsigned char high = 0;
    for (size_t j = 0; j < kBlock; ++j) high |= p[i + j];
    if (high >= 0x80) break;
  }
  for (uint64 word; i + 8 <= n; i += 8) {
    std::memcpy(&word, p + i, sizeof word);
    if ((word & 0x8080808080808080ull) != 0) break;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

void widenAscii(std::string_view bytes, char16_t* out) {
  // fixed blocks, which the compiler turns into vector moves
  constexpr size_t kBlock = 32;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    for (size_t j = 0; j < kBlock; ++j) out[i + j] = p[i + j];
  }
  for (; i < n; ++i) out[i] = p[i];
}

size_t findAsciiUnit(std::u16string_view text, char16_t c, size_t from) {
  if constexpr (std::endian::native != std::endian::little) return text.find(c, from);
  // the unit c is the byte pair (c, 0): find the byte c, then check its partner and alignment
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size() * 2;
  for (size_t at = from * 2; at < size;) {
    const void* hit = std::memchr(bytes + at, c, size - at);
    if (hit == nullptr) return std::u16string_view::npos;
    const size_t offset = static_cast<size_t>(static_cast<const unsigned char*>(hit) - bytes);
    if (offset % 2 == 0 && bytes[offset + 1] == 0) return offset / 2;
    at = offset + 1;
  }
  return std::u16string_view::npos;
}

// Appends the units of an ASCII run.
static void appendAscii(std::u16string& out, const unsigned char* p, size_t n) {
  const size_t start = out.size();
  out.resize(start + n);
  widenAscii(std::string_view(reinterpret_cast<const char*>(p), n), out.data() + start);
}

static void appendUTF8Decoded(std::u16string& out, std::string_view bytes, BadBytes bad = BadBytes::replaced) {
  const auto badRun = [&](const unsigned char* from, const unsigned char* to) {
    if (bad == BadBytes::replaced) {
      out.push_back(kReplacement);
      return;
    }
    // every byte here is 0x80 or above, so U+DC80..U+DCFF: no valid UTF-8 decodes to them
    for (; from != to; ++from) out.push_back(static_cast<char16_t>(0xDC00 + *from));
  };
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      const size_t run = asciiPrefixLength(bytes.substr(i));
      appendAscii(out, p + i, run);
      i += run;
      continue;
    }
    int need = 0;
    char32_t cp = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      cp = c & 0x0F;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      cp = c & 0x07;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      badRun(p + i, p + i + 1);
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool broken = false;
    for (int k = 0; k < need; ++k, ++j) {
      if (j >= n) {
        broken = true;
        break;
      }
      const unsigned char t = p[j];
      const unsigned char tlo = k == 0 ? lo : 0x80;
      const unsigned char thi = k == 0 ? hi : 0xBF;
      if (t < tlo || t > thi) {
        broken = true;
        break;
      }
      cp = (cp << 6) | (t & 0x3F);
    }
    if (broken) {
      badRun(p + i, p + j);
      i = j;  // the valid prefix goes with the replacement
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i = j;
  }
}

static void appendCP932Decoded(std::u16string& out, std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    // ascii is itself in code page 932; only the runs between line ends that hold other
    // bytes go through iconv (a trail byte may be ascii, so the run goes on to the line end)
    const size_t run = asciiPrefixLength(bytes.substr(i));
    appendAscii(out, p + i, run);
    i += run;
    if (i >= n) break;
    size_t j = i;
    while (j < n && p[j] != '\n') ++j;
    appendCP932Run(out, bytes.data() + i, j - i);
    i = j;
  }
}

std::u16string decodeUTF8(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  appendUTF8Decoded(out, bytes);
  return out;
}

std::u16string decodeUTF16LE(std::string_view bytes) { return decodeUTF16(bytes, false); }
std::u16string decodeUTF16BE(std::string_view bytes) { return decodeUTF16(bytes, true); }

std::u16string decodeCP932(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  appendCP932Decoded(out, bytes);
  return out;
}

void appendDecoded(std::u16string& out, std::string_view bytes, TextEncoding e) {
  switch (e) {
    case TextEncoding::UTF8:
    case TextEncoding::UTF8WithBOM:
      appendUTF8Decoded(out, bytes);
      return;
    case TextEncoding::UTF16LE:
      out += decodeUTF16(bytes, false);
      return;
    case TextEncoding::UTF16BE:
      out += decodeUTF16(bytes, true);
      return;
    case TextEncoding::CP932:
      appendCP932Decoded(out, bytes);
      return;
  }
}

std::u16string decode(std::string_view bytes, TextEncoding e) {
  bool bom = false;
  const TextEncoding found = detectBOM(bytes, &bom);
  if (bom && bomLength(found) > 0) {
    const bool matches = found == e || (found == TextEncoding::UTF8WithBOM && e == TextEncoding::UTF8);
    if (matches) bytes.remove_prefix(bomLength(found));
  }
  std::u16string out;
  out.reserve(e == TextEncoding::UTF16LE || e == TextEncoding::UTF16BE ? bytes.size() / 2 + 1 : bytes.size());
  appendDecoded(out, bytes, e);
  return out;
}

std::u16string decodeNative(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  appendUTF8Decoded(out, bytes, BadBytes::escaped);
  return out;
}

static std::string encodeUTF8(std::u16string_view text, BadBytes bad) {
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(text[i + 1])) {
      const char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      appendUTF8(out, cp);
      ++i;
    } else if (bad == BadBytes::escaped && c >= 0xDC80 && c <= 0xDCFF) {
      out.push_back(static_cast<char>(c - 0xDC00));
    } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
      appendUTF8(out, kReplacement);
    } else {
      appendUTF8(out, c);
    }
  }
  return out;
}

std::string encodeUTF8(std::u16string_view text) { return encodeUTF8(text, BadBytes::replaced); }

std::string encodeNative(std::u16string_view text) { return encodeUTF8(text, BadBytes::escaped); }

// Code page 932 of the text; a character it lacks (and an unpaired surrogate) becomes '?',
// the code page's default character, as WideCharToMultiByte gives it.
std::string encodeCP932(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  iconv_t cd = toCP932();
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    if (text[i] < 0x80) {
      out.push_back(static_cast<char>(text[i]));
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && text[j] >= 0x80) ++j;
    if (cd == nullptr) throw CodePage932Unavailable(converterError);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(reinterpret_cast<const char*>(text.data() + i));
    size_t inLeft = (j - i) * sizeof(char16_t);
    const size_t start = out.size();
    // two bytes per unit at most
    out.resize(start + (j - i) * 2);
    char* outBase = out.data() + start;
    char* outPtr = outBase;
    size_t outLeft = (j - i) * 2;
    while (inLeft > 0) {
      const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
      if (r != static_cast<size_t>(-1)) break;
      if ((errno != EILSEQ && errno != EINVAL) || outLeft == 0) break;
      *outPtr++ = '?';
      --outLeft;
      // skip the character: a surrogate pair is one character
      char16_t unit;
      std::memcpy(&unit, inPtr, sizeof unit);
      size_t skip = sizeof(char16_t);
      if (isHighSurrogate(unit) && inLeft >= 2 * sizeof(char16_t)) {
        char16_t next;
        std::memcpy(&next, inPtr + sizeof(char16_t), sizeof next);
        if (isLowSurrogate(next)) skip = 2 * sizeof(char16_t);
      }
      inPtr += skip;
      inLeft -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(start + static_cast<size_t>(outPtr - outBase));
    if (inLeft > 0) out.append(inLeft / sizeof(char16_t), '?');
    i = j;
  }
  return out;
}

}  // namespace s3d::encoding
