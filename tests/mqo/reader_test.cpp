/*
 * Tests readMqoDocument on documents built as byte strings and read through real files. The tests
 * cover which first lines are accepted, how top-level chunks are recognised by line prefixes,
 * where reading stops, and the problems the document records: an end inside a chunk, an end
 * without Eof, binary vertices and block counts that differ from their lines. Further tests check
 * how thumbnails, materials and MaterialEx entries are kept and merged, and how UTF-16 and code
 * page 932 text decodes. clear resets what one reading produced but leaves the path and scene.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mqo/reader.h"
#include "tests/mqo/mqo_test_support.h"

namespace vantrel {
namespace {

const std::string kHead = "Metasequoia Document\nFormat Text Ver 1.0\n";

// A false result fails the test without stopping it, and the document is still returned so later
// checks can run.
std::unique_ptr<MqoDocument> readDoc(const std::string& bytes) {
  auto doc = std::make_unique<MqoDocument>();
  EXPECT_TRUE(test::readBytes(bytes, *doc)) << bytes;
  return doc;
}

TEST(Document, NewDocumentHoldsTheDefaults) {
  const MqoDocument doc;
  EXPECT_EQ(doc.path, u"");
  EXPECT_EQ(doc.header, u"Metasequoia Document");
  EXPECT_EQ(doc.format, u"Text");
  EXPECT_EQ(doc.version, 1.1);
  EXPECT_FALSE(doc.thumbnail);
  EXPECT_EQ(doc.scene.frontclip, 225.00002);
  EXPECT_EQ(doc.scene.pos.z, 1500);
  EXPECT_EQ(doc.scene.amb, ColorF(0.25, 0.25, 0.25, 1));
  const MqoObject obj;
  EXPECT_EQ(obj.uid, -1);
  EXPECT_EQ(obj.color, ColorF(0.898, 0.498, 0.698, 1));
}

TEST(Document, ClearKeepsPathAndScene) {
  MqoDocument doc;
  doc.path = u"/m/a.mqo";
  doc.scene.dirlights.push_back({});
  doc.materials.push_back({});
  doc.objects.push_back({});
  doc.thumbnail = MqoThumbnail{};
  // clear empties materials, objects and thumbnail, yet the path and the directional light stay.
  doc.clear();
  EXPECT_EQ(doc.path, u"/m/a.mqo");
  EXPECT_EQ(doc.scene.dirlights.size(), 1u);
  EXPECT_TRUE(doc.materials.empty() && doc.objects.empty() && !doc.thumbnail);
}

TEST(Header, OnlyTheExactFirstLineIsAccepted) {
  const struct {
    std::string bytes;
    bool accepted;
  } cases[] = {
      {"Metasequoia Document\n", true},
      {"Metasequoia Document", true},
      {"Metasequoia Document\r\nFormat Text Ver 1.0\r\n", true},
      {"\xEF\xBB\xBFMetasequoia Document\n", true},
      {std::string("\xFF\xFEM\0e\0t\0a\0s\0e\0q\0u\0o\0i\0a\0 \0D\0o\0c\0u\0m\0e\0n\0t\0\n\0", 44), true},
      {std::string("\xFE\xFF\0M\0e\0t\0a\0s\0e\0q\0u\0o\0i\0a\0 \0D\0o\0c\0u\0m\0e\0n\0t\0\n", 44), true},
      {"Metasequoia Document \n", false},
      {"metasequoia document\n", false},
      {"Metasequoia Document Ver 1\n", false},
      {" Metasequoia Document\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    MqoDocument doc;
    EXPECT_EQ(test::readBytes(c.bytes, doc), c.accepted) << c.bytes;
  }
  MqoDocument doc;
  // A reader opened on no file is refused like a bad header.
  EXPECT_FALSE(readMqoDocument(doc, s3d::TextReader()));
}

TEST(TopLevel, SecondLineIsNeverTested) {
  const auto doc = readDoc("Metasequoia Document\nScene {\n\tzoom2 7\n}\nObject \"o\" {\n}\n");
  EXPECT_EQ(doc->scene.zoom2, 5.0);
  EXPECT_EQ(doc->objects.size(), 1u);
}

TEST(TopLevel, EofEndsTheReadingByACaseSensitivePrefix) {
  EXPECT_EQ(readDoc(kHead + "Eof\nObject \"a\" {\n}\n")->objects.size(), 0u);
  // "Eofx" starts with "Eof", so it ends the reading too; 477 shows the prefix is case-sensitive.
  EXPECT_EQ(readDoc(kHead + "Eofx\nObject \"a\" {\n}\n")->objects.size(), 0u);
  EXPECT_EQ(readDoc(kHead + "eof\nEOF\nObject \"a\" {\n}\n")->objects.size(), 1u);
  EXPECT_EQ(readDoc(kHead + "Object \"a\" {\n}\n")->objects.size(), 1u);  // no Eof at all
}

TEST(TopLevel, ChunksAreKnownByPrefixesOfTheUntrimmedLine) {
  const auto doc = readDoc(kHead +
                           "Scenery {\n zoom2 3\n}\n"
                           "Objectx \"a\" {\n}\n"
                           " Object \"b\" {\n vertex 1 {\n  0 0 0\n }\n}\n"
                           "\tObject \"c\" {\n}\n"
                           "Material{\n \"m\" col(1 0 0 1)\n}\n"
                           "Blob 1\n x\n}\n"
                           "Object \"d\" {\n}\n");
  // "Scenery" still begins with "Scene" and "Objectx" with "Object", while the lines with leading
  // blanks start no chunk, so only objects a and d are kept.
  EXPECT_EQ(doc->scene.zoom2, 3.0);
  ASSERT_EQ(doc->objects.size(), 1u + 1u);
  EXPECT_EQ(doc->objects[0].name, u"a");
  EXPECT_EQ(doc->objects[1].name, u"d");
  EXPECT_TRUE(doc->materials.empty());
}

TEST(TopLevel, ObjectNameIsTheFirstQuotedText) {
  const struct {
    const char* line;
    const char16_t* name;
  } cases[] = {
      {"Object \"body\" {", u"body"}, {"Object \"\" {", u""}, {"Object body {", u""},
      {"Object \"a\" \"b\" {", u"a"}, {"Object \"a {", u""},
  };
  // With no quoted pair, as in "Object body {" or the lone quote of "Object \"a {", the name stays
  // empty.
  for (const auto& c : cases) {
    const auto doc = readDoc(kHead + c.line + "\n}\n");
    ASSERT_EQ(doc->objects.size(), 1u) << c.line;
    EXPECT_EQ(doc->objects[0].name, c.name) << c.line;
  }
}

TEST(TopLevel, UnfinishedObjectIsDroppedAndExtensionsStillMerge) {
  const std::string start = kHead + "Material 1 {\n\"m\"\n}\nMaterialEx2 1 {\n material 0 {\n  shadername \"x\"\n }\n}\n"
                            "Object \"a\" {\n}\n";
  // In both tails object b is dropped: the first runs out inside its vertices, the second stops at
  // BVertex, which also keeps object c from being read. The MaterialEx2 entry read before either
  // still reaches material 0.
  for (const std::string tail : {"Object \"b\" {\n vertex 1 {\n", "Object \"b\" {\n BVertex 8 {\n }\n}\nObject \"c\" {\n}\n"}) {
    const auto doc = readDoc(start + tail);
    ASSERT_EQ(doc->objects.size(), 1u) << tail;
    ASSERT_TRUE(doc->materials[0].ex);
    EXPECT_EQ(doc->materials[0].ex->shaderName, u"x");
  }
}

// The load warns about both; the reading itself still succeeds with what came before.
TEST(TopLevel, RecordsAnEndInsideAChunkAndTheObjectWithBinaryVertices) {
  struct Case {
    const char* what;
    std::string body;
    bool endedInsideChunk;
    Optional<String> binaryVerticesObject;
  };
  const Case cases[] = {
      {"Eof", "Object \"a\" {\n}\nEof\n", false, s3d::none},
      {"end at the top level", "Object \"a\" {\n}\n", false, s3d::none},
      {"end inside an object", "Object \"a\" {\n}\nObject \"b\" {\n vertex 1 {\n  0 0 0\n", true, s3d::none},
      {"end inside the materials", "Material 2 {\n\"m\"\n", true, s3d::none},
      {"end inside a skipped block", "BackImage {\n pers a.bmp\n", true, s3d::none},
      {"BVertex in the second object",
       "Object \"a\" {\n}\nObject \"腕\" {\n BVertex 8 {\n  Vector 8 [96]\n }\n}\nObject \"c\" {\n}\nEof\n", false,
       String(u"腕")},
      {"the file ends right on its BVertex line", "Object \"a\" {\n}\nObject \"b\" {\n BVertex 8 {", false, String(u"b")},
      {"the same with its line feed", "Object \"b\" {\n BVertex 8 {\n", false, String(u"b")},
  };
  for (const Case& c : cases) {
    // An object's BVertex block ends the reading, so it is recorded under that object's name
    // rather than as an end inside a chunk, even when the file stops right on that line.
    const auto doc = readDoc(kHead + c.body);
    EXPECT_EQ(doc->endedInsideChunk, c.endedInsideChunk) << c.what;
    EXPECT_EQ(doc->binaryVerticesObject, c.binaryVerticesObject) << c.what;
  }
  MqoDocument doc;
  doc.endedInsideChunk = true;
  doc.binaryVerticesObject = u"a";
  doc.clear();
  EXPECT_FALSE(doc.endedInsideChunk);
  EXPECT_FALSE(doc.binaryVerticesObject);
}

// Every real file ends with "Eof": a file without one, wherever it ends, was cut short.
TEST(TopLevel, RecordsAnEndWithoutEof) {
  const struct {
    const char* what;
    std::string bytes;
    bool endedWithoutEof;
  } cases[] = {
      {"Eof", kHead + "Object \"a\" {\n}\nEof\n", false},
      {"Eof without a line feed", kHead + "Eof", false},
      {"only the header", "Metasequoia Document", true},
      {"the header and the format", kHead, true},
      {"cut inside the header lines", kHead + "Scene {\n}\n", true},
      {"cut after the materials", kHead + "Material 1 {\n\"m\"\n}\n", true},
      {"cut after an object", kHead + "Object \"a\" {\n}\n", true},
      {"cut inside an object: told as such", kHead + "Object \"a\" {\n vertex 1 {\n", false},
      {"\"Eof\" only inside a chunk", kHead + "Object \"a\" {\nEof\n}\n", true},
      {"binary vertices end the reading", kHead + "Object \"a\" {\n BVertex 8 {\n }\n}\n", false},
  };
  for (const auto& c : cases) {
    // A cut inside an object is reported through endedInsideChunk instead, and BVertex stops the
    // reading on purpose, so neither sets endedWithoutEof. An "Eof" inside a chunk does not count.
    const auto doc = readDoc(c.bytes);
    EXPECT_EQ(doc->endedWithoutEof, c.endedWithoutEof) << c.what;
  }
  MqoDocument doc;
  doc.endedWithoutEof = true;
  doc.blockCounts.count = 1;
  doc.clear();
  EXPECT_FALSE(doc.endedWithoutEof);
  EXPECT_EQ(doc.blockCounts.count, 0u);
}

// A blank line among the vertices adds one at (0, 0, 0) and shifts every later face: the
// count on the block's opening line tells it.
TEST(TopLevel, RecordsBlocksWhoseLinesDifferFromTheirCount) {
  // Each line is 8 characters, so three.substr(8) is its last two vertices, and the blank-line
  // case has 4 lines against a count of 3.
  const std::string three = "  0 0 0\n  1 0 0\n  0 1 0\n";
  const struct {
    const char* what;
    std::string objects;
    size_t count;
    const char16_t* object;
    bool faces;
    int32 given;
    size_t lines;
  } cases[] = {
      {"counts agree", "Object \"a\" {\n vertex 3 {\n" + three + " }\n face 1 {\n  3 V(0 1 2)\n }\n}\n", 0, u"", false, 0, 0},
      {"no count", "Object \"a\" {\n vertex {\n" + three + " }\n}\n", 0, u"", false, 0, 0},
      {"a blank line among the vertices", "Object \"a\" {\n vertex 3 {\n  0 0 0\n\n" + three.substr(8) + " }\n}\n", 1,
       u"a", false, 3, 4},
      {"a face missing, in the second object",
       "Object \"a\" {\n vertex 3 {\n" + three + " }\n}\nObject \"b\" {\n face 2 {\n  3 V(0 1 2)\n }\n}\n", 1, u"b",
       true, 2, 1},
      {"two blocks off", "Object \"a\" {\n vertex 4 {\n" + three + " }\n face 0 {\n  3 V(0 1 2)\n }\n}\n", 2, u"a",
       false, 4, 3},
      {"an object cut short is not counted", "Object \"a\" {\n vertex 4 {\n" + three, 0, u"", false, 0, 0},
  };
  // Only the first block that differs is described. In "two blocks off" that is the vertex block,
  // with 4 given and 3 lines, although the face block with 0 given and 1 line makes the count 2.
  for (const auto& c : cases) {
    const auto doc = readDoc(kHead + c.objects + "Eof\n");
    const BlockCountMismatches& m = doc->blockCounts;
    EXPECT_EQ(m.count, c.count) << c.what;
    if (c.count == 0) continue;
    EXPECT_EQ(m.object, c.object) << c.what;
    EXPECT_EQ(m.faces, c.faces) << c.what;
    EXPECT_EQ(m.given, c.given) << c.what;
    EXPECT_EQ(m.lines, c.lines) << c.what;
  }
}

TEST(Thumbnail, KeepsItsLinesUntrimmedAndOnlyWhenComplete) {
  // The second thumbnail replaces the first, and its line keeps its leading tab.
  const auto doc = readDoc(kHead + "Thumbnail 64 64 24 rgb raw {\n\tff00\n  00ff\n}\nThumbnail 1 {\n\tab\n}\n");
  ASSERT_TRUE(doc->thumbnail);
  EXPECT_EQ(doc->thumbnail->lines, (Array<String>{u"\tab"}));
  EXPECT_EQ(doc->thumbnail->width, 128);

  // A thumbnail whose closing line never comes is not kept.
  EXPECT_FALSE(readDoc(kHead + "Thumbnail 1 {\n\tab\n")->thumbnail);
}

TEST(MaterialChunk, EveryLineIsAMaterialUpToTheClosingLine) {
  // The blank line still makes a material, so four are read. The count 9 on the opening line
  // limits nothing, and the "d" line after the closing line is not a material.
  const auto doc = readDoc(kHead + "Material 9 {\n\t\"a\"\n\t\"b\"\n\n\t\"c\" dif(0.5)\n}\n\t\"d\"\n");
  ASSERT_EQ(doc->materials.size(), 4u);
  EXPECT_EQ(doc->materials[2].name, u"mat");
  EXPECT_EQ(doc->materials[3].dif, 0.5);
}

// A "}" in a texture path or name used to end the chunk mid-way, dropping the materials
// after it and reading the rest as top-level lines.
TEST(MaterialChunk, BraceInQuotedTextEndedTheChunk) {
  const auto doc = readDoc(kHead +
                           "Material 3 {\n\t\"a}\" col(1 0 0 1)\n\t\"b\" tex(\"C:\\x}y\\t.png\")\n\t\"c\" }\n"
                           "\t\"d\"\n");
  // The bare brace on the "c" line ends the chunk and that line adds no material, while braces
  // inside quotes, in a name or a path, do not.
  ASSERT_EQ(doc->materials.size(), 2u);
  EXPECT_EQ(doc->materials[0].name, u"a}");
  EXPECT_EQ(doc->materials[1].tex, u"C:\\x}y\\t.png");
}

TEST(MaterialChunk, InputEndingInsideKeepsTheMaterialsRead) {
  // The last line has no line feed and is still read as a material.
  EXPECT_EQ(readDoc(kHead + "Material 3 {\n\t\"a\"\n\t\"b\"")->materials.size(), 2u);
}

TEST(MaterialEx, EntriesMergeIntoTheirMaterials) {
  const auto doc = readDoc(kHead +
                           "Material 3 {\n\"a\"\n\"b\"\n\"c\"\n}\n"
                           "MaterialEx2 5 {\n"
                           "\tmaterial 0 {\n\t\tshadertype \"glsl\"\n\t\tshaderparam 2 {\n\t\t\tToon int 3\n\t\t\tEdge int\n\t\t}\n\t}\n"
                           "\tmaterial 0 {\n\t\tshaderparam {\n\t\t\tToon\tint\t4\n\t\t\tEdge int 0\n\t\t}\n\t}\n"
                           "\tmaterial 0x1 {\n\t\tshadertype hlsl2\n\t\tshadermappingparam Bump 1 {\n\t\t\tx { }\n\t\t}\n\t\tshadername \"n\"\n\t}\n"
                           "\tmaterial -1 {\n\t}\n\tmaterial 3 {\n\t}\n\tmaterial\n"
                           "}\n"
                           "MaterialEx 1 {\n\tmaterial 02 {\n\t\tshaderparam {\n\t\t\tEdge  int  5\n\t\t}\n\t}\n}\n");
  ASSERT_EQ(doc->materialExs.size(), 6u);
  ASSERT_TRUE(doc->materials[0].ex);
  // The later entry for material 0 gives Toon 4 and Edge 0, with tabs separating its fields.
  EXPECT_EQ(doc->materials[0].ex->toon, 4);
  EXPECT_EQ(doc->materials[0].ex->edge, 0);
  EXPECT_EQ(doc->materials[0].ex->shaderType, u"hlsl");  // the second entry replaced the first whole
  ASSERT_TRUE(doc->materials[1].ex);
  EXPECT_EQ(doc->materials[1].ex->shaderType, u"hlsl");
  EXPECT_EQ(doc->materials[1].ex->shaderName, u"n");
  ASSERT_TRUE(doc->materials[2].ex);
  // "02" selects material 2 in the older MaterialEx chunk, and Toon not given there shows as 1.
  EXPECT_EQ(doc->materials[2].ex->edge, 5);
  EXPECT_EQ(doc->materials[2].ex->toon, 1);
  // materialExs keeps each entry as read, so the first entry still holds Toon 3, and its valueless
  // Edge leaves 1.
  EXPECT_EQ(doc->materialExs[0].toon, 3);
  EXPECT_EQ(doc->materialExs[0].edge, 1);
  EXPECT_EQ(doc->materialExs[0].shaderType, u"glsl");
}

TEST(MaterialEx, OctalMaterialNumber) {
  std::string materials = "Material 9 {\n";
  for (int i = 0; i < 9; ++i) materials += "\"m\"\n";
  // "010" is read with a leading 0 meaning octal, so it selects material 8, not material 10.
  const auto doc = readDoc(kHead + materials + "}\nMaterialEx2 1 {\n material 010 {\n }\n}\n");
  EXPECT_TRUE(doc->materials[8].ex);
  EXPECT_FALSE(doc->materials[0].ex);
}

TEST(MaterialEx, InputEndingInsideAnEntryStillAppendsIt) {
  for (const char* tail : {" material 0 {\n", " material 0 {\n  shaderparam {\n   Toon int 2\n",
                           " material 0 {\n  shadermappingparam x {\n"}) {
    // Each tail ends the input inside an open entry, yet the entry is appended and merged into
    // material 0.
    const auto doc = readDoc(kHead + "Material 1 {\n\"m\"\n}\nMaterialEx2 1 {\n" + tail);
    ASSERT_EQ(doc->materialExs.size(), 1u) << tail;
    EXPECT_TRUE(doc->materials[0].ex) << tail;
  }
}

TEST(Encodings, ShiftJisAndUtf16NamesDecode) {
  // "頭" in code page 932 is 93 AA; in UTF-16 LE it is 4C 98
  const auto sjis = readDoc(kHead + "Object \"\x93\xAA\" {\n}\n");
  ASSERT_EQ(sjis->objects.size(), 1u);
  EXPECT_EQ(sjis->objects[0].name, u"頭");

  std::string utf16 = "\xFF\xFE";
  // The UTF-16 LE text is built by hand after the FF FE mark, low byte first for each unit. Its
  // second line is only "Format", which is never checked.
  for (char16_t c : std::u16string(u"Metasequoia Document\r\nFormat\r\nObject \"頭\" {\r\n}\r\n")) {
    utf16.push_back(static_cast<char>(c & 0xFF));
    utf16.push_back(static_cast<char>(c >> 8));
  }
  const auto wide = readDoc(utf16);
  ASSERT_EQ(wide->objects.size(), 1u);
  EXPECT_EQ(wide->objects[0].name, u"頭");
}

// A code page 932 character whose second byte is that of "\\", "{" or "}" is one character
// wherever it stands: in quoted names and file names, and outside quotes in block lines, where
// a "}" would close the block.
TEST(Encodings, ShiftJisSecondBytesAreNeverReadAsAscii) {
  const struct {
    std::string bytes;
    std::u16string text;
  } cases[] = {{"\x83\x5C", u"ソ"}, {"\x95\x5C", u"表"}, {"\x83\x7B", u"ボ"}, {"\x83\x7D", u"マ"},
               {"\x83\x7D\x83\x7B\x95\x5C", u"マボ表"}};
  for (const auto& c : cases) {
    const std::string& x = c.bytes;
    // The same bytes appear in a material name, around a backslash in the texture path, in an
    // object name, after vertex and face values, between a face's count and V(, and as an unknown
    // object line before shading. None of them may end a block or split a name.
    const auto doc = readDoc(kHead + "Material 1 {\n\t\"" + x + "\" col(0.5 0.5 0.5 1) tex(\"" + x + "\\" + x +
                             ".png\")\n}\nObject \"" + x + "\" {\n\tvertex 3 {\n\t\t0 0 0 " + x +
                             "\n\t\t1 0 0\n\t\t0 1 0\n\t}\n\tface 2 {\n\t\t3 V(0 1 2) " + x +
                             "\n\t\t3 " + x + "V(2 1 0) M(0) UV(0 0 1 0 0 1)\n\t}\n\t" + x + " 1\n\tshading 0\n}\nEof\n");
    const std::string what = test::utf8(c.text);
    ASSERT_EQ(doc->materials.size(), 1u) << what;
    EXPECT_EQ(doc->materials[0].name, c.text) << what;
    EXPECT_EQ(doc->materials[0].col, ColorF(0.5, 0.5, 0.5, 1)) << what;
    EXPECT_EQ(doc->materials[0].tex, c.text + u"\\" + c.text + u".png") << what;
    ASSERT_EQ(doc->objects.size(), 1u) << what;
    const MqoObject& object = doc->objects[0];
    EXPECT_EQ(object.name, c.text) << what;
    EXPECT_EQ(object.vertices.size(), 3u) << what;
    ASSERT_EQ(object.faces.size(), 2u) << what;
    EXPECT_EQ(object.faces[0].vertexIndices, (Array<int32>{0, 1, 2})) << what;
    EXPECT_EQ(object.faces[1].vertexIndices, (Array<int32>{2, 1, 0})) << what;
    EXPECT_EQ(object.faces[1].uvs.size(), 3u) << what;
    EXPECT_EQ(object.shading, 0) << what;
    // Both flags are false only if no character closed a block early.
    EXPECT_FALSE(doc->endedWithoutEof || doc->endedInsideChunk) << what;
  }
}

}  // namespace
}  // namespace vantrel
