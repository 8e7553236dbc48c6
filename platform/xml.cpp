#include "platform/xml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <new>

#include "platform/encoding.h"
#include "platform/file_system.h"

namespace s3d {
namespace {

pugi::xml_node nodeOf(const void* p) {
  return pugi::xml_node(static_cast<pugi::xml_node_struct*>(const_cast<void*>(p)));
}

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The encoding named by an XML declaration at the start of the bytes, lower-cased; "" when
// there is none. Accepts: blanks? "<?xml" ... "encoding" blanks? "=" blanks? quote name quote ... "?>"
std::string declaredEncoding(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size() && isXmlSpace(bytes[i])) ++i;
  if (bytes.substr(i, 5) != "<?xml") return std::string();
  const size_t end = bytes.find("?>", i);
  const std::string_view decl = bytes.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
  size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return std::string();
  at += 8;
  while (at < decl.size() && isXmlSpace(decl[at])) ++at;
  if (at >= decl.size() || decl[at] != '=') return std::string();
  ++at;
  while (at < decl.size() && isXmlSpace(decl[at])) ++at;
  if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\'')) return std::string();
  const char quote = decl[at++];
  const size_t close = decl.find(quote, at);
  if (close == std::string_view::npos) return std::string();
  std::string name(decl.substr(at, close - at));
  std::transform(name.begin(), name.end(), name.begin(), lowerAscii);
  return name;
}

bool namesCodePage932(const std::string& name) {
  return name == "shift_jis" || name == "shift-jis" || name == "sjis" || name == "cp932" ||
         name == "windows-31j" || name == "x-sjis";
}

// Settings files come from Windows editors: UTF-8 or UTF-16 with a BOM, Shift-JIS with or
// without a declaration saying so, or plain UTF-8.
encoding::TextEncoding settingsEncoding(std::string_view bytes) {
  bool bom = false;
  encoding::detectBOM(bytes, &bom);
  if (!bom && namesCodePage932(declaredEncoding(bytes))) return encoding::TextEncoding::CP932;
  return encoding::detect(bytes);
}

const char16_t* encodingName(encoding::TextEncoding e) {
  switch (e) {
    case encoding::TextEncoding::UTF8:
    case encoding::TextEncoding::UTF8WithBOM: return u"UTF-8";
    case encoding::TextEncoding::UTF16LE: return u"UTF-16LE";
    case encoding::TextEncoding::UTF16BE: return u"UTF-16BE";
    case encoding::TextEncoding::CP932: return u"code page 932";
  }
  return u"code page 932";
}

// U+FFFD that the bytes spell themselves; the decoders add one more for every fault.
size_t spelledReplacements(std::string_view bytes, encoding::TextEncoding e) {
  size_t count = 0;
  switch (e) {
    case encoding::TextEncoding::UTF8:
    case encoding::TextEncoding::UTF8WithBOM:
      for (size_t at = bytes.find("\xEF\xBF\xBD"); at != std::string_view::npos; at = bytes.find("\xEF\xBF\xBD", at + 3))
        ++count;
      break;
    case encoding::TextEncoding::UTF16LE:
    case encoding::TextEncoding::UTF16BE: {
      const char first = e == encoding::TextEncoding::UTF16LE ? '\xFD' : '\xFF';
      const char second = e == encoding::TextEncoding::UTF16LE ? '\xFF' : '\xFD';
      for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        if (bytes[i] == first && bytes[i + 1] == second) ++count;
      break;
    }
    case encoding::TextEncoding::CP932: break;  // maps nothing to U+FFFD
  }
  return count;
}

// The line of a byte offset into text, from 1.
uint64 lineAt(std::string_view text, size_t offset) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  return 1 + static_cast<uint64>(std::count(before.begin(), before.end(), '\n'));
}

// Leading and trailing white space removed, every inner run of it made one space.
std::string collapseWhiteSpace(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool pendingSpace = false;
  for (const char c : s) {
    if (isXmlSpace(c)) {
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out.push_back(' ');
    pendingSpace = false;
    out.push_back(c);
  }
  return out;
}

XMLElement elementOrNext(pugi::xml_node n, const std::shared_ptr<pugi::xml_document>& doc);

}  // namespace

bool XMLElement::isNull() const { return node_ == nullptr; }

String XMLElement::name() const {
  if (isNull()) return String();
  return String::FromUTF8(nodeOf(node_).name());
}

Optional<String> XMLElement::attribute(std::u16string_view attributeName) const {
  if (isNull()) return none;
  const std::string key = encoding::encodeUTF8(attributeName);
  const pugi::xml_attribute a = nodeOf(node_).attribute(key.c_str());
  if (!a) return none;
  return String::FromUTF8(a.value());
}

String XMLElement::text() const {
  if (isNull()) return String();
  const pugi::xml_node first = nodeOf(node_).first_child();
  if (first.type() != pugi::node_pcdata && first.type() != pugi::node_cdata) return String();
  return String::FromUTF8(collapseWhiteSpace(first.value()));
}

XMLElement XMLElement::firstChild() const {
  if (isNull()) return XMLElement();
  return elementOrNext(nodeOf(node_).first_child(), doc_);
}

XMLElement XMLElement::nextSibling() const {
  if (isNull()) return XMLElement();
  return elementOrNext(nodeOf(node_).next_sibling(), doc_);
}

namespace {

// n itself when it is an element, else the next element among its following siblings.
XMLElement elementOrNext(pugi::xml_node n, const std::shared_ptr<pugi::xml_document>& doc) {
  while (n && n.type() != pugi::node_element) n = n.next_sibling();
  XMLElement e;
  if (n) e = XMLElement::make(doc, n.internal_object());
  return e;
}

// An element after the root: a well-formed document has one root, while pugixml reads such a
// fragment without a word.
pugi::xml_node secondRoot(const pugi::xml_document& doc) {
  bool rootSeen = false;
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    if (rootSeen) return n;
    rootSeen = true;
  }
  return pugi::xml_node();
}

}  // namespace

XMLElement XMLElement::make(std::shared_ptr<pugi::xml_document> doc, const void* node) {
  XMLElement e;
  e.doc_ = std::move(doc);
  e.node_ = node;
  return e;
}

bool XMLReader::open(const String& path) {
  doc_.reset();
  error_ = XMLError();
  FileSystem::FileBytes file = FileSystem::ReadFile(path, kMaxFileBytes);
  if (!file.bytes) {
    error_.kind = XMLError::Kind::read;
    error_.readError = file.error;
    error_.systemError = file.systemError;
    return false;
  }
  // pugixml knows no Shift-JIS, so the text is decoded here and handed over as UTF-8
  const encoding::TextEncoding e = settingsEncoding(*file.bytes);
  std::u16string decoded;
  try {
    decoded = encoding::decode(*file.bytes, e);
  } catch (const encoding::CodePage932Unavailable& unavailable) {
    error_.kind = XMLError::Kind::decode;
    error_.systemError = unavailable.systemError();
    error_.encoding = u"code page 932, which this system's iconv cannot convert";
    return false;
  }
  if (static_cast<size_t>(std::count(decoded.begin(), decoded.end(), u'\uFFFD')) >
      spelledReplacements(*file.bytes, e)) {
    error_.kind = XMLError::Kind::decode;
    error_.encoding = encodingName(e);
    return false;
  }
  file.bytes.reset();
  const std::string text = encoding::encodeUTF8(decoded);
  auto doc = std::make_shared<pugi::xml_document>();
  // comments and processing instructions stay nodes, so text() sees what the element
  // begins with; attribute white space stays as written
  constexpr unsigned kOptions =
      pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_comments | pugi::parse_pi;
  const pugi::xml_parse_result result = doc->load_buffer(text.data(), text.size(), kOptions, pugi::encoding_utf8);
  // running out of memory says nothing about the file: it fails like any other allocation
  if (result.status == pugi::status_out_of_memory) throw std::bad_alloc();
  if (!result || !doc->document_element()) {
    error_.kind = XMLError::Kind::parse;
    error_.description = String::FromUTF8(result ? "no root element" : result.description());
    if (!result) error_.line = lineAt(text, static_cast<size_t>(std::max<std::ptrdiff_t>(result.offset, 0)));
    return false;
  }
  if (const pugi::xml_node second = secondRoot(*doc)) {
    error_.kind = XMLError::Kind::parse;
    error_.description = u"a second root element";
    if (second.offset_debug() >= 0) error_.line = lineAt(text, static_cast<size_t>(second.offset_debug()));
    return false;
  }
  doc_ = std::move(doc);
  return true;
}

bool XMLReader::isOpened() const { return doc_ != nullptr; }

XMLElement XMLReader::root() const {
  if (!doc_) return XMLElement();
  return XMLElement::make(doc_, doc_->document_element().internal_object());
}

}  // namespace s3d
