#include "platform/xml.h"

#include <pugixml.hpp>

#include <algorithm>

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
// without a declaration saying so, or plain UTF-8. pugixml knows no Shift-JIS, so the text
// is decoded here and handed over as UTF-8.
std::string decodeToUTF8(std::string_view bytes) {
  bool bom = false;
  encoding::TextEncoding e = encoding::detectBOM(bytes, &bom);
  if (!bom) {
    if (namesCodePage932(declaredEncoding(bytes)))
      e = encoding::TextEncoding::CP932;
    else
      e = encoding::scansAsUTF8(bytes) ? encoding::TextEncoding::UTF8 : encoding::TextEncoding::CP932;
  }
  return encoding::encodeUTF8(encoding::decode(bytes, e));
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

}  // namespace

XMLElement XMLElement::make(std::shared_ptr<pugi::xml_document> doc, const void* node) {
  XMLElement e;
  e.doc_ = std::move(doc);
  e.node_ = node;
  return e;
}

bool XMLReader::open(const String& path) {
  doc_.reset();
  const Optional<std::string> bytes = FileSystem::ReadBytes(path);
  if (!bytes) return false;
  const std::string text = decodeToUTF8(*bytes);
  auto doc = std::make_shared<pugi::xml_document>();
  // comments and processing instructions stay nodes, so text() sees what the element
  // begins with; attribute white space stays as written
  constexpr unsigned kOptions =
      pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_comments | pugi::parse_pi;
  const pugi::xml_parse_result result = doc->load_buffer(text.data(), text.size(), kOptions, pugi::encoding_utf8);
  if (!result || !doc->document_element()) return false;
  doc_ = std::move(doc);
  return true;
}

bool XMLReader::isOpened() const { return doc_ != nullptr; }

XMLElement XMLReader::root() const {
  if (!doc_) return XMLElement();
  return XMLElement::make(doc_, doc_->document_element().internal_object());
}

}  // namespace s3d
