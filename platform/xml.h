// s3d::XMLReader / s3d::XMLElement over pugixml.
#pragma once

#include <memory>
#include <string_view>

#include "platform/file_system.h"
#include "platform/string.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace s3d {

class XMLElement {
 public:
  XMLElement() = default;
  bool isNull() const;
  String name() const;
  // Entity and character references decoded, white space as written; empty when absent.
  Optional<String> attribute(std::u16string_view name) const;
  // The first child node when it is text, trimmed, inner white-space runs collapsed to one space.
  String text() const;
  XMLElement firstChild() const;   // first child element
  XMLElement nextSibling() const;  // next sibling element

  // An element of doc; node is a pugi::xml_node_struct* (null gives a null element).
  static XMLElement make(std::shared_ptr<pugi::xml_document> doc, const void* node);

 private:
  friend class XMLReader;
  std::shared_ptr<pugi::xml_document> doc_;  // keeps the tree alive
  const void* node_ = nullptr;               // pugi::xml_node_struct*
};

// Why an XMLReader did not open.
struct XMLError {
  enum class Kind { opened, read, decode, parse };
  Kind kind = Kind::opened;
  FileSystem::ReadError readError = FileSystem::ReadError::none;  // read: why the bytes are not had
  int systemError = 0;  // read, decode: the system's error number, when it gave one
  String encoding;     // decode: the encoding the bytes were taken to be in ("code page 932", ...)
  String description;  // parse: the parser's description of the fault
  uint64 line = 0;     // parse: the line of the fault, from 1; 0 when it has none
};

class XMLReader {
 public:
  // Larger files are refused unread.
  static constexpr uint64 kMaxFileBytes = 64ull * 1024 * 1024;

  XMLReader() = default;
  // Reads the regular file (a folder, FIFO or device is refused without waiting on it); the
  // bytes are decoded before parsing: a BOM decides (UTF-8, UTF-16 LE/BE); else an XML
  // declaration naming Shift_JIS, shift-jis, sjis, cp932 or windows-31j (any case) means code
  // page 932; else UTF-8 when the bytes scan as UTF-8, otherwise code page 932. Bytes that are
  // not valid in that encoding refuse the file. Running out of memory throws std::bad_alloc.
  explicit XMLReader(const String& path) { open(path); }
  bool open(const String& path);
  bool isOpened() const;
  XMLElement root() const;
  // Why the last open failed; kind opened while open.
  const XMLError& error() const { return error_; }

 private:
  std::shared_ptr<pugi::xml_document> doc_;
  XMLError error_;
};

}  // namespace s3d
