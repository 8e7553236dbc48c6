#include "platform/text_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_system.h"

namespace s3d {
namespace {

constexpr size_t kScanBytes = 256 * 1024;

// read() that retries on EINTR; -1 on error.
ssize_t readSome(int fd, char* buf, size_t size) {
  for (;;) {
    const ssize_t r = ::read(fd, buf, size);
    if (r >= 0 || errno != EINTR) return r;
  }
}

ssize_t preadSome(int fd, char* buf, size_t size, off_t at) {
  for (;;) {
    const ssize_t r = ::pread(fd, buf, size, at);
    if (r >= 0 || errno != EINTR) return r;
  }
}

}  // namespace

struct TextReader::State {
  int fd = -1;
  bool isOpen = false;      // until close()
  encoding::TextEncoding enc = encoding::TextEncoding::UTF8;
  bool rawEnd = false;      // the file has been read to its end
  int readError = 0;        // errno of a read that failed, which ended the input there
  uint64 unread = 0;        // of the file's size at its opening: no more is read
  std::string raw;          // bytes read but not decoded yet
  size_t searched = 0;      // bytes of raw searched for a line end already
  size_t lineEnd = 0;       // bytes of raw up to its last line end among those searched, or 0
  std::u16string text;      // the decoded chunk
  std::u16string previous;  // the chunk before it, kept for views still looking at it
  // A chunk of plain ASCII is kept as its bytes, one per unit, and widened into text only
  // when asked for units: a reader of big blocks may take the bytes as they are.
  std::string ascii;
  std::string previousAscii;
  bool isAscii = false;     // the chunk is in ascii
  bool widened = true;      // text holds the chunk
  size_t units = 0;         // units of the chunk
  size_t cursor = 0;        // next unread unit of the chunk
  bool decided = true;      // false while no BOM told the encoding and all bytes so far were ASCII

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() { closeFile(); }

  void closeFile() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  // Appends up to n more bytes of the file to raw; false at the end of the file. No more room
  // is made than the file has left, so a small file costs no chunk-sized buffer, and nothing
  // is read past the size the file had at its opening: one that grows meanwhile ends there.
  bool readMore(size_t n) {
    if (rawEnd || fd < 0) return false;
    n = static_cast<size_t>(std::min<uint64>(n, unread));
    if (n == 0) {
      rawEnd = true;
      return false;
    }
    const size_t old = raw.size();
    if (old + n > raw.capacity()) {
      // only a line longer than a chunk grows raw past one: room for the rest of it at once
      // (no copy at each doubling)
      const uint64 longest = old >= kChunkBytes ? std::min<uint64>(old + unread, kMaxLineBytes + kChunkBytes) : 0;
      raw.reserve(std::max({old + n, 2 * raw.capacity(), static_cast<size_t>(longest)}));
    }
    raw.resize(old + n);
    const ssize_t r = readSome(fd, raw.data() + old, n);
    if (r <= 0) {
      raw.resize(old);
      rawEnd = true;  // a file cut short meanwhile ends here; a failed read is kept to be told
      if (r < 0) readError = errno;
      return false;
    }
    raw.resize(old + static_cast<size_t>(r));
    unread -= std::min<uint64>(unread, static_cast<uint64>(r));
    return true;
  }

  // Bytes of raw up to and including its last line end, or 0 when it holds none. Only the
  // bytes appended since the last call are searched: a long line costs one pass, not one
  // per read.
  size_t cutPoint() {
    using encoding::TextEncoding;
    const bool utf16 = enc == TextEncoding::UTF16LE || enc == TextEncoding::UTF16BE;
    const size_t from = searched;
    searched = utf16 ? raw.size() / 2 * 2 : raw.size();  // an odd byte waits for its pair
    if (utf16) {
      const bool le = enc == TextEncoding::UTF16LE;
      for (size_t at = searched; at > from;) {
        at -= 2;
        const char a = raw[at], b = raw[at + 1];
        if (le ? (a == '\n' && b == '\0') : (a == '\0' && b == '\n')) return lineEnd = at + 2;
      }
      return lineEnd;
    }
    const void* p = searched == from ? nullptr : memrchr(raw.data() + from, '\n', searched - from);
    if (p != nullptr) lineEnd = static_cast<size_t>(static_cast<const char*>(p) - raw.data()) + 1;
    return lineEnd;
  }

  // raw lost its first bytes (or all of them): nothing of it is searched.
  void rawChanged() {
    searched = 0;
    lineEnd = 0;
  }

  // The encoding, from the lax UTF-8 scan of the bytes not decoded yet: those decoded
  // before were ASCII, which the scan passes.
  void decide() {
    if (decided) return;
    decided = true;
    encoding::LaxUTF8Scanner scanner;
    bool ok = scanner.feed(raw);
    if (ok && !rawEnd && fd >= 0) {
      // up to the size at the opening, as the reading itself
      off_t at = ::lseek(fd, 0, SEEK_CUR);
      uint64 left = unread;
      std::string block(static_cast<size_t>(std::min<uint64>(kScanBytes, left)), '\0');
      while (ok && at >= 0 && left > 0) {
        const ssize_t r = preadSome(fd, block.data(), static_cast<size_t>(std::min<uint64>(block.size(), left)), at);
        if (r <= 0) {
          if (r < 0) readError = errno;
          break;
        }
        ok = scanner.feed(std::string_view(block.data(), static_cast<size_t>(r)));
        at += r;
        left -= static_cast<uint64>(r);
      }
    }
    enc = ok ? encoding::TextEncoding::UTF8 : encoding::TextEncoding::CP932;
  }

  // Forgets the chunk read (not the one before it).
  void dropChunk() {
    text.clear();
    ascii.clear();
    isAscii = false;
    widened = true;
    units = 0;
    cursor = 0;
  }

  void widen() {
    if (widened) return;
    widened = true;
    if (ascii.size() > text.capacity()) text.reserve(ascii.size());
    encoding::appendDecoded(text, ascii, encoding::TextEncoding::UTF8);
  }

  // The next chunk, text not yet read being used up; false when the input is.
  bool ensureChunk() { return cursor < units || nextChunk(); }

  // Decodes the next chunk into text; false when the input is used up. A chunk is cut after
  // the last line end in it, so neither a multi-byte character nor a CRLF is ever split
  // between two chunks.
  bool nextChunk() {
    std::swap(text, previous);
    std::swap(ascii, previousAscii);
    dropChunk();
    for (;;) {
      size_t cut = cutPoint();
      if (cut == 0) {
        if (raw.size() > kMaxLineBytes) throw LineTooLong();
        if (readMore(kChunkBytes)) continue;
        cut = raw.size();  // the end of the file: the rest is the last line
      } else if (!rawEnd && raw.size() < kChunkBytes && readMore(kChunkBytes - raw.size())) {
        continue;  // fill the chunk up before decoding
      }
      if (cut == 0) return false;
      const std::string_view bytes(raw.data(), cut);
      const bool bytewise = enc != encoding::TextEncoding::UTF16LE && enc != encoding::TextEncoding::UTF16BE;
      if (bytewise && encoding::asciiPrefixLength(bytes) == cut) {
        // plain ASCII decodes alike in every encoding read byte by byte; the chunk's buffer
        // becomes ascii and only the bytes after the cut are copied back
        std::swap(raw, ascii);
        raw.assign(ascii, cut);
        ascii.resize(cut);
        rawChanged();
        isAscii = true;
        widened = false;
        units = cut;
        return true;
      }
      if (!decided) decide();
      encoding::appendDecoded(text, bytes, enc);
      units = text.size();
      raw.erase(0, cut);
      rawChanged();
      if (units > 0) return true;
    }
  }
};

bool TextReader::open(const String& path) {
  state_.reset();
  const FileSystem::OpenedFile opened = FileSystem::OpenRegularFile(path);
  openError_ = opened.error;
  openSystemError_ = opened.systemError;
  if (opened.fd < 0) return false;
  auto state = std::make_shared<State>();
  state->fd = opened.fd;
  state->unread = opened.size;
  // a BOM decides at once; otherwise the scan waits for the first byte that is not ASCII
  state->readMore(kChunkBytes);
  bool bom = false;
  const encoding::TextEncoding fromBom = encoding::detectBOM(state->raw, &bom);
  state->enc = fromBom;
  state->decided = bom;
  if (bom) state->raw.erase(0, std::min(encoding::bomLength(fromBom), state->raw.size()));
  state->rawChanged();
  state->isOpen = true;
  state_ = std::move(state);
  return true;
}

bool TextReader::isOpened() const { return state_ && state_->isOpen; }

int TextReader::readError() const { return state_ ? state_->readError : 0; }

void TextReader::close() {
  if (!state_) return;
  state_->decide();  // encoding() still tells it afterwards
  state_->closeFile();
  state_->isOpen = false;
  state_->rawEnd = true;
  state_->raw.clear();
  state_->rawChanged();
  state_->dropChunk();
  state_->previous.clear();
  state_->previousAscii.clear();
}

bool TextReader::readLine(std::u16string_view& line) {
  if (!state_) return false;
  State& s = *state_;
  if (!s.ensureChunk()) return false;
  s.widen();
  const char16_t* begin = s.text.data() + s.cursor;
  const size_t left = s.units - s.cursor;
  size_t len = std::min(left, encoding::findAsciiUnit(std::u16string_view(begin, left), u'\n'));
  const bool lf = len < left;
  s.cursor += len + (lf ? 1 : 0);
  if (lf && len > 0 && begin[len - 1] == u'\r') --len;
  line = std::u16string_view(begin, len);
  return true;
}

bool TextReader::peekDecoded(std::u16string_view& text) {
  if (!state_) return false;
  State& s = *state_;
  if (!s.ensureChunk()) return false;
  s.widen();
  text = std::u16string_view(s.text).substr(s.cursor);
  return true;
}

bool TextReader::peekAscii(std::string_view& bytes) {
  if (!state_) return false;
  State& s = *state_;
  if (!s.ensureChunk() || !s.isAscii) return false;
  bytes = std::string_view(s.ascii).substr(s.cursor);
  return true;
}

void TextReader::skipDecoded(size_t units) {
  if (state_) state_->cursor = std::min(state_->units, state_->cursor + units);
}

uint64 TextReader::unitsLeft() const {
  if (!state_) return 0;
  const State& s = *state_;
  return s.unread + s.raw.size() + (s.units - s.cursor);
}

bool TextReader::readLine(String& line) {
  std::u16string_view view;
  if (!readLine(view)) return false;
  line.assign(view.data(), view.size());
  return true;
}

Optional<String> TextReader::readLine() {
  String line;
  if (!readLine(line)) return none;
  return line;
}

String TextReader::readAll() {
  if (!state_) return String();
  State& s = *state_;
  s.widen();
  std::u16string rest = s.text.substr(std::min(s.cursor, s.text.size()));
  while (!s.rawEnd) s.readMore(kChunkBytes);
  s.decide();
  encoding::appendDecoded(rest, s.raw, s.enc);
  s.raw.clear();
  s.rawChanged();
  s.dropChunk();
  return encoding::withLineFeeds(rest);
}

encoding::TextEncoding TextReader::encoding() const {
  if (!state_) return encoding::TextEncoding::UTF8;
  state_->decide();
  return state_->enc;
}

}  // namespace s3d
