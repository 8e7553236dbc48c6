// s3d::TextReader: a text file read line by line or whole, its encoding detected.
// Copies share the open file and the read position. The file is decoded a chunk of about
// kChunkBytes at a time, so a huge file never sits in memory whole, and read once: text in plain
// ASCII decodes alike in every encoding, so the UTF-8 scan that tells the encoding runs
// only from the first other byte on (read ahead without moving the reading position).
// Undecodable bytes become U+FFFD and reading goes on. The file is read up to the size it had
// when it was opened.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/encoding.h"
#include "platform/file_system.h"
#include "platform/string.h"

namespace s3d {

// Thrown by a read that meets a line of more than TextReader::kMaxLineBytes: no text file this
// program reads comes near it, and holding the line would take gigabytes.
struct LineTooLong : std::length_error {
  LineTooLong() : std::length_error("a line is longer than 256 MB") {}
};

class TextReader {
 public:
  // Bytes read from the file per chunk: large enough that the lines of one chunk are worth
  // sharing out among threads.
  static constexpr size_t kChunkBytes = size_t{1} << 19;
  // The longest line read (a face of a million corners is about 30 MB).
  static constexpr size_t kMaxLineBytes = size_t{256} << 20;

  TextReader() = default;
  explicit TextReader(const String& path) { open(path); }

  // Opens the file, when it is a regular file (a FIFO or a device is refused without waiting
  // on it); the encoding comes from a BOM, else the UTF-8 scan, else code page 932.
  bool open(const String& path);
  // Why the last open failed; none after one that succeeded.
  FileSystem::ReadError openError() const { return openError_; }
  // With it, the system's error number when it gave one (FileSystem::OpenedFile).
  int openSystemError() const { return openSystemError_; }
  bool isOpened() const;
  // The system's error number (errno) of a read that failed; the input ended there, so a
  // reader that got to the end asks whether it was the file's. 0 when no read failed.
  int readError() const;
  // Closes the shared file: every copy sees it closed.
  void close();

  // The next line without its line end (LF or CRLF); empty at the end of the input.
  Optional<String> readLine();
  // Like readLine, into an existing string (no allocation when its capacity suffices).
  bool readLine(String& line);
  // Like readLine, without a copy: the view stays valid until the next read of any copy.
  bool readLine(std::u16string_view& line);
  // The decoded text not read yet, the next chunk decoded first when that is used up; false
  // at the end of the input. It holds whole lines, each ended by LF (only the last line of the
  // input may lack one), and stays valid while the next chunk is decoded: until the one after.
  bool peekDecoded(std::u16string_view& text);
  // Like peekDecoded, when the chunk is plain ASCII: its bytes, one per unit, without decoding
  // them. False at the end of the input, and for a chunk that is not plain ASCII (peekDecoded
  // then gives its text). Valid as long as peekDecoded's text.
  bool peekAscii(std::string_view& bytes);
  // Moves the reading position on by units code units of that text.
  void skipDecoded(size_t units);
  // At most this many code units are left to read (each comes from a byte of the file or more).
  uint64 unitsLeft() const;
  // The rest of the text with every line break as a single LF, without the BOM.
  String readAll();

  encoding::TextEncoding encoding() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  FileSystem::ReadError openError_ = FileSystem::ReadError::none;
  int openSystemError_ = 0;
};

}  // namespace s3d
