/*
 * Tests the XML reader in platform/xml.h by writing small files into a TempDir or naming
 * checked-in fixtures, opening each with XMLReader and walking the tree through XMLElement.
 * Elements are reached only through root(), firstChild() and nextSibling(), and the helper child()
 * builds name lookup on top of those three. The cases pin down how attributes and leading text are
 * read, which encoding the bytes are decoded from before parsing, and which XMLError kind, read
 * error, encoding, description and line a file that fails to open reports.
 */
#include "platform/xml.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <string>

#include "tests/support/temp_dir.h"

namespace {

using s3d::String;
using s3d::XMLElement;
using s3d::XMLReader;
using vantrel::test::TempDir;

// Joins the compile-time VANTREL_FIXTURES_DIR with "/platform/" and the given name, so the
// fixtures used here must sit in that subfolder.
String fixture(const char* name) {
  return String::FromUTF8(std::string(VANTREL_FIXTURES_DIR) + "/platform/" + name);
}

// Walks the direct children in order and returns the first one whose name matches exactly, or a
// null element when none does. A null e also yields null, because a null element's firstChild() is
// null.
XMLElement child(const XMLElement& e, std::u16string_view name) {
  for (XMLElement c = e.firstChild(); !c.isNull(); c = c.nextSibling())
    if (c.name() == name) return c;
  return XMLElement();
}

// attribute() must tell an absent attribute from one that is present but empty. It must also
// decode named and numeric character references and keep tabs and runs of spaces in a value
// unchanged.
TEST(XMLReader, AttributesPresentAbsentAndEmpty) {
  TempDir dir;
  const std::string path = dir.write("s.xml",
                                     "<model><bone name=\"a &amp; b\" type=\"\" note=\" two\tspaces  \" "
                                     "ref=\"&#x982D;&#38;\"/></model>");
  XMLReader reader(String::FromUTF8(path));
  ASSERT_TRUE(reader.isOpened());
  const XMLElement bone = reader.root().firstChild();
  ASSERT_FALSE(bone.isNull());
  EXPECT_EQ(bone.name(), String(u"bone"));
  EXPECT_EQ(bone.attribute(u"name"), String(u"a & b"));
  EXPECT_EQ(bone.attribute(u"type"), String());  // present and empty
  EXPECT_FALSE(bone.attribute(u"rot-parent").has_value());
  EXPECT_FALSE(bone.attribute(u"Name").has_value());  // names are case-sensitive
  EXPECT_EQ(bone.attribute(u"note"), String(u" two\tspaces  "));  // white space as written
  // A hexadecimal character reference and a decimal one in the same value both decode into the
  // expected string.
  EXPECT_EQ(bone.attribute(u"ref"), String(u"\u982D&"));
}

// text() is only the text before the first child node of any kind, with XML white space trimmed
// and inner runs of it collapsed to one space.
TEST(XMLReader, TextIsTheLeadingTextCollapsed) {
  TempDir dir;
  const std::string path = dir.write("s.xml",
                                     "<r>"
                                     "<a>  Hatsune \t\r\n  Miku  </a>"
                                     "<b></b>"
                                     "<c><in>x</in> after</c>"
                                     "<d>lead<in>x</in>tail</d>"
                                     "<e>&lt;&#x41;&gt; \u3000wide\u3000</e>"
                                     "<f><![CDATA[  raw  <x> ]]></f>"
                                     "<g><!-- note -->text</g>"
                                     "<h>  </h>"
                                     "</r>");
  XMLReader reader(String::FromUTF8(path));
  ASSERT_TRUE(reader.isOpened());
  const XMLElement r = reader.root();
  // The run of a tab, CR and LF between the two words becomes a single space.
  EXPECT_EQ(child(r, u"a").text(), String(u"Hatsune Miku"));
  EXPECT_EQ(child(r, u"b").text(), String());
  EXPECT_EQ(child(r, u"c").text(), String());  // content begins with an element
  // Only "lead" is read, because the text stops at the first child element and "tail" is never
  // reached.
  EXPECT_EQ(child(r, u"d").text(), String(u"lead"));
  EXPECT_EQ(child(r, u"e").text(), String(u"<A> \u3000wide\u3000"));  // U+3000 is no XML white space
  // CDATA counts as text, so its markup-like content is kept, while its white space is collapsed
  // like any other.
  EXPECT_EQ(child(r, u"f").text(), String(u"raw <x>"));
  EXPECT_EQ(child(r, u"g").text(), String());  // content begins with a comment
  EXPECT_EQ(child(r, u"h").text(), String());
}

// The loop below collects names through nextSibling(), which must pass over text, comments and
// processing instructions, so only a, b and c are seen.
TEST(XMLReader, ChildrenSkipEverythingButElements) {
  TempDir dir;
  const std::string path = dir.write("s.xml",
                                     "<?xml version=\"1.0\"?>\n<!-- top --><root>text<!-- c --><a/>\n  <?pi x?>"
                                     "<b><deep/></b>tail<c/></root>");
  XMLReader reader(String::FromUTF8(path));
  ASSERT_TRUE(reader.isOpened());
  const XMLElement root = reader.root();
  EXPECT_EQ(root.name(), String(u"root"));
  std::u16string names;
  for (XMLElement e = root.firstChild(); !e.isNull(); e = e.nextSibling()) names += e.name();
  EXPECT_EQ(names, u"abc");
  EXPECT_TRUE(child(root, u"a").firstChild().isNull());
  // A default-constructed element is null, and every accessor on it returns null, empty or absent
  // rather than failing.
  const XMLElement none;
  EXPECT_TRUE(none.isNull());
  EXPECT_TRUE(none.firstChild().isNull());
  EXPECT_TRUE(none.nextSibling().isNull());
  EXPECT_EQ(none.name(), String());
  EXPECT_FALSE(none.attribute(u"x").has_value());
  EXPECT_EQ(none.text(), String());
}

// The element is copied out of a reader that is destroyed at the closing brace. Its attribute must
// still read afterwards, so an element has to keep the parsed data it points into alive.
TEST(XMLReader, ElementsOutliveTheirReader) {
  TempDir dir;
  const std::string path = dir.write("s.xml", "<r><a n=\"1\"/></r>");
  XMLElement a;
  {
    XMLReader reader(String::FromUTF8(path));
    a = reader.root().firstChild();
  }
  EXPECT_EQ(a.attribute(u"n"), String(u"1"));
}

struct EncodingCase {
  const char* fixture;
  const char16_t* modelName;
};

// Each fixture holds the same header/model-name path in a different encoding: a declared Shift_JIS
// file, an undeclared one, and UTF-16 LE, UTF-16 BE and UTF-8 files with byte order marks.
TEST(XMLReader, DecodesTheFileBeforeParsing) {
  const EncodingCase cases[] = {
      {"xml_shift_jis.xml", u"\u521D\u97F3\u30DF\u30AF"},
      {"xml_cp932_undeclared.xml", u"\u982D"},
      {"xml_utf16le_bom.xml", u"\u982D & \u9854"},
      {"xml_utf16be_bom.xml", u"\u982D & \u9854"},
      {"xml_utf8_bom.xml", u"\u982D"},
  };
  for (const EncodingCase& c : cases) {
    XMLReader reader(fixture(c.fixture));
    ASSERT_TRUE(reader.isOpened()) << c.fixture;
    EXPECT_EQ(child(child(reader.root(), u"header"), u"model-name").text(), String(c.modelName)) << c.fixture;
  }
  // The Shift_JIS fixture is opened a second time to check an ASCII field and two attributes of
  // the second bone after decoding.
  XMLReader sjis(fixture("xml_shift_jis.xml"));
  const XMLElement header = child(sjis.root(), u"header");
  EXPECT_EQ(child(header, u"model-name-en").text(), String(u"Hatsune Miku"));
  const XMLElement second = child(sjis.root(), u"bones").firstChild().nextSibling();
  EXPECT_EQ(second.attribute(u"name"), String(u"\u9AD9\u2460\uFF5E"));
  EXPECT_EQ(second.attribute(u"rot-parent"), String(u"\u30BB\u30F3\u30BF\u30FC"));
}

// "\xC3\xA9" scans as UTF-8 (e acute) but is two half-width katakana in code page 932:
// only the declaration can tell.
TEST(XMLReader, DeclaredShiftJisWinsOverTheUtf8Scan) {
  TempDir dir;
  // Every spelling in this list must be recognised as the same encoding, whatever its letter case
  // or separator.
  for (const char* name : {"Shift_JIS", "shift-jis", "SJIS", "cp932", "Windows-31J"}) {
    const std::string path =
        dir.write("d.xml", std::string("<?xml version=\"1.0\" encoding=\"") + name + "\"?><r>\xC3\xA9</r>");
    XMLReader reader(String::FromUTF8(path));
    ASSERT_TRUE(reader.isOpened()) << name;
    EXPECT_EQ(reader.root().text(), String(u"\uFF83\uFF69")) << name;
  }
  // The declaration may use single quotes and spaces around '=' and still be honoured.
  XMLReader single(String::FromUTF8(dir.write("q.xml", "<?xml version='1.0' encoding = 'sjis' ?><r>\xC3\xA9</r>")));
  EXPECT_EQ(single.root().text(), String(u"\uFF83\uFF69"));
  XMLReader utf8(String::FromUTF8(dir.write("u.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xC3\xA9</r>")));
  EXPECT_EQ(utf8.root().text(), String(u"\u00E9"));
  // Without a declaration the same bytes scan as valid UTF-8 and are read that way, matching the
  // result for the explicit UTF-8 declaration above.
  XMLReader plain(String::FromUTF8(dir.write("p.xml", "<r>\xC3\xA9</r>")));
  EXPECT_EQ(plain.root().text(), String(u"\u00E9"));
}

// A missing file, an empty file, plain text, an unclosed element and an unterminated attribute
// value all leave the reader unopened, and so does a default-constructed reader.
TEST(XMLReader, BadFilesDoNotOpen) {
  TempDir dir;
  EXPECT_FALSE(XMLReader(fixture("xml_broken.xml")).isOpened());
  EXPECT_FALSE(XMLReader(dir.str("missing.xml")).isOpened());
  EXPECT_FALSE(XMLReader(String::FromUTF8(dir.write("empty.xml", ""))).isOpened());
  EXPECT_FALSE(XMLReader(String::FromUTF8(dir.write("text.xml", "just text"))).isOpened());
  EXPECT_FALSE(XMLReader(String::FromUTF8(dir.write("cut.xml", "<r><a></r>"))).isOpened());
  EXPECT_FALSE(XMLReader(String::FromUTF8(dir.write("attr.xml", "<r a=\"1></r>"))).isOpened());
  XMLReader reader(dir.str("missing.xml"));
  EXPECT_TRUE(reader.root().isNull());
  EXPECT_FALSE(XMLReader().isOpened());
}

// The bytes of a literal that holds NULs (UTF-16 text), without its terminating one.
template <size_t N>
std::string withNuls(const char (&bytes)[N]) {
  // Copies exactly N - 1 bytes so that embedded NULs are kept, which building from a plain const
  // char* would stop at.
  return std::string(bytes, N - 1);
}

// One row of the error table: the file to open and the XMLError fields expected for it.
struct OpenErrorCase {
  const char* what;
  const char* name;  // inside the temporary folder, or an absolute path
  s3d::XMLError::Kind kind;
  s3d::FileSystem::ReadError readError;
  const char16_t* detail;  // read: unused; decode: the encoding; parse: the parser's description
  // One-based line of a parse error, and 0 for rows where no line is checked.
  s3d::uint64 line;
};

// Each case fails at a different stage, so the test checks the stage in kind together with the
// detail that belongs to that stage.
TEST(XMLReader, SaysWhyAFileDoesNotOpen) {
  using Kind = s3d::XMLError::Kind;
  using s3d::FileSystem::ReadError;
  TempDir dir;
  dir.write("cut.xml", "<?xml version=\"1.0\"?>\r\n<model>\r\n  <bones>\r\n</model>\r\n");
  // UTF-16 LE with a BOM: lines are counted in the text, whatever the encoding
  dir.write("cut16.xml", withNuls("\xFF\xFE<\0r\0>\0\n\0<\0/\0x\0>\0"));
  dir.write("empty.xml", "");
  dir.write("bad utf8.xml", "\xEF\xBB\xBF<r>\xFF</r>");
  dir.write("bad cp932.xml", "<r>\x81\x20</r>");
  // After the two-byte BOM there are six payload bytes and one stray byte, which leaves half of a
  // UTF-16 unit at the end.
  dir.write("odd utf16.xml", withNuls("\xFF\xFE<\0r\0/\0>\0!"));
  dir.write("two roots.xml", "<a/><b/>");
  dir.write("two models.xml", "<?xml version=\"1.0\"?>\n<model>\n</model>\n<model><bones/></model>\n");
  std::filesystem::create_directory(dir.file("folder.xml"));
  // Opening a FIFO for reading would block until a writer appears, so the reader must reject it as
  // not a regular file without opening it.
  ASSERT_EQ(::mkfifo(dir.file("fifo.xml").c_str(), 0600), 0);
  // sparse: one byte over the limit without writing 64 MB
  std::ofstream(dir.file("huge.xml")) << "<r/>";
  // resize_file leaves a sparse file of kMaxFileBytes + 1 bytes, the smallest size that must be
  // refused as too large.
  std::filesystem::resize_file(dir.file("huge.xml"), XMLReader::kMaxFileBytes + 1);
  const OpenErrorCase cases[] = {
      {"absent", "absent.xml", Kind::read, ReadError::missing, u"", 0},
      {"a folder", "folder.xml", Kind::read, ReadError::notRegularFile, u"", 0},
      {"a FIFO, never waited on", "fifo.xml", Kind::read, ReadError::notRegularFile, u"", 0},
      {"a device", "/dev/zero", Kind::read, ReadError::notRegularFile, u"", 0},
      {"over 64 MB", "huge.xml", Kind::read, ReadError::tooLarge, u"", 0},
      {"bytes that are not UTF-8 after a UTF-8 BOM", "bad utf8.xml", Kind::decode, ReadError::none, u"UTF-8", 0},
      {"bytes that are not code page 932", "bad cp932.xml", Kind::decode, ReadError::none, u"code page 932", 0},
      {"half a UTF-16 unit", "odd utf16.xml", Kind::decode, ReadError::none, u"UTF-16LE", 0},
      {"an unclosed element, CRLF lines", "cut.xml", Kind::parse, ReadError::none, u"Start-end tags mismatch", 4},
      {"a wrong end tag in UTF-16", "cut16.xml", Kind::parse, ReadError::none, u"Start-end tags mismatch", 2},
      {"an empty file", "empty.xml", Kind::parse, ReadError::none, u"No document element found", 1},
      {"two root elements", "two roots.xml", Kind::parse, ReadError::none, u"a second root element", 1},
      {"a second model", "two models.xml", Kind::parse, ReadError::none, u"a second root element", 4},
  };
  for (const OpenErrorCase& c : cases) {
    // A name that starts with '/' such as /dev/zero is used as an absolute path, and any other
    // name is resolved inside the temporary folder.
    XMLReader reader(c.name[0] == '/' ? String::FromUTF8(c.name) : dir.str(c.name));
    EXPECT_FALSE(reader.isOpened()) << c.what;
    const s3d::XMLError& error = reader.error();
    EXPECT_EQ(error.kind, c.kind) << c.what;
    EXPECT_EQ(error.readError, c.readError) << c.what;
    // The encoding is compared only for decode failures and the description and line only for
    // parse failures, since the other stages leave the detail unused.
    if (c.kind == Kind::decode) {
      EXPECT_EQ(error.encoding, String(c.detail)) << c.what;
    }
    if (c.kind == Kind::parse) {
      EXPECT_EQ(error.description, String(c.detail)) << c.what;
      EXPECT_EQ(error.line, c.line) << c.what;
    }
  }
  XMLReader good(String::FromUTF8(dir.write("good.xml", "<r/>")));
  // A reader that opens reports the kind opened, so error() can be read on every reader.
  EXPECT_EQ(good.error().kind, Kind::opened);
  // comments, processing instructions and blanks beside the root are no second root
  XMLReader besides(String::FromUTF8(dir.write("besides.xml", "<!-- a -->\n<r/>\n<?pi x?>\n<!-- b -->\n\n")));
  EXPECT_TRUE(besides.isOpened());
}

// U+FFFD written in the file is text like any other; only bytes the decoder replaces refuse it.
TEST(XMLReader, AReplacementCharacterInTheFileIsNoFault) {
  TempDir dir;
  XMLReader utf8(String::FromUTF8(dir.write("u.xml", "<r>\xEF\xBF\xBD</r>")));
  ASSERT_TRUE(utf8.isOpened());
  EXPECT_EQ(utf8.root().text(), String(u"\uFFFD"));
  // The UTF-16 BE bytes after the FE FF BOM spell <r>, the unit FF FD and </r>.
  XMLReader utf16(String::FromUTF8(dir.write("w.xml", withNuls("\xFE\xFF\0<\0r\0>\xFF\xFD\0<\0/\0r\0>"))));
  ASSERT_TRUE(utf16.isOpened());
  EXPECT_EQ(utf16.root().text(), String(u"\uFFFD"));
}

// The file is written as Robot.XML and opened as robot.xml, so the reader has to match names
// without regard to letter case.
TEST(XMLReader, FindsTheFileWithoutRegardToLetterCase) {
  TempDir dir;
  dir.write("Robot.XML", "<r/>");
  EXPECT_TRUE(XMLReader(dir.str("robot.xml")).isOpened());
}

}  // namespace
