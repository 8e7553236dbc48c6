/*
 * Tests for the text-format chunk readers. readSceneChunk, readObjectChunk and skipBlock are each
 * run on a reader over the lines that follow a chunk's opening line, and they return where the
 * chunk stopped. readDoc runs the whole document reader over a header plus a body, which shows how
 * one chunk hands over to the next. The cases fix which lines set values and which are ignored,
 * the defaults that stay when a line is short, how nested and unknown blocks are passed over, and
 * which end value each reader reports when a block closes, input runs out or BVertex appears.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mqo/chunk_readers.h"
#include "tests/mqo/mqo_test_support.h"

namespace vantrel {
namespace {

using test::readerOver;

// Every body given to readDoc is prefixed with this header, so the tests write only the chunks.
const std::string kHead = "Metasequoia Document\nFormat Text Ver 1.0\n";

// A failed read is recorded by EXPECT_TRUE, and the document is still returned, so the caller's
// own checks still run and report what was read.
std::unique_ptr<MqoDocument> readDoc(const std::string& body) {
  auto doc = std::make_unique<MqoDocument>();
  EXPECT_TRUE(test::readBytes(kHead + body, *doc)) << body;
  return doc;
}

// The reader starts on the lines after "Scene {", returns closed at the bare '}' and leaves the
// next line unread. "ortho 0x10" giving 16 shows that integers accept a base prefix; "ortho 010"
// gives 8 in the next test.
TEST(SceneChunk, ReadsItsValues) {
  MqoDocument doc;
  s3d::TextReader reader = readerOver(
      "\tpos 1 2 3\n\tamb 0.250 0.250 0.250\n\thead -0.5236\n\tortho 0x10\n\tzoom2 5.0000\n}\nnext\n");
  EXPECT_EQ(readSceneChunk(doc, reader), BlockEnd::closed);
  EXPECT_EQ(doc.scene.amb, ColorF(0.25, 0.25, 0.25, 1.0));
  EXPECT_EQ(doc.scene.head, -0.5236);
  EXPECT_EQ(doc.scene.ortho, 16);
  EXPECT_EQ(doc.scene.zoom2, 5.0);
  EXPECT_EQ(doc.scene.pos, Vec3(0, 0, 1500));  // not read from the file
  EXPECT_EQ(reader.readLine(), u"next");
}

// A line with too few numbers keeps the default: "amb 0.1 0.2" leaves 0.25 and a bare "head"
// leaves -0.5236. Keys must match whole and in case, so "Head 3" and "headx 3" change nothing.
TEST(SceneChunk, ShortOrUnknownLinesAreIgnored) {
  const auto doc = readDoc("Scene {\n amb 0.1 0.2\n head\n ortho 010\n Head 3\n headx 3\n}\n");
  EXPECT_EQ(doc->scene.amb, ColorF(0.25, 0.25, 0.25, 1.0));
  EXPECT_EQ(doc->scene.head, -0.5236);
  EXPECT_EQ(doc->scene.ortho, 8);
}

// Each dirlights block yields exactly one light. Its light sub-blocks all write into that one
// record in order, so the first block ends with dir (0,0,1) from its first light and green from
// its second. An empty dirlights block still adds a light with the default direction and white.
// The zoom2 line after both blocks is read normally.
TEST(SceneChunk, OneLightPerDirlightsBlock) {
  const auto doc = readDoc(
      "Scene {\n"
      "\tdirlights 2 {\n\t\tlight {\n\t\t\tdir 0 0 1\n\t\t\tcolor 1 0 0\n\t\t}\n"
      "\t\tlight {\n\t\t\tcolor 0 1 0\n\t\t}\n\t}\n"
      "\tdirlights 1 {\n\t}\n"
      "\tzoom2 2\n}\n");
  ASSERT_EQ(doc->scene.dirlights.size(), 2u);
  EXPECT_EQ(doc->scene.dirlights[0].dir, Vec3(0, 0, 1));
  EXPECT_EQ(doc->scene.dirlights[0].color, ColorF(0, 1, 0, 1));
  EXPECT_EQ(doc->scene.dirlights[1].dir, Vec3(0.408, 0.408, 0.816));
  EXPECT_EQ(doc->scene.dirlights[1].color, ColorF(1, 1, 1, 1));
  EXPECT_EQ(doc->scene.zoom2, 2.0);
}

// Tabs and runs of spaces separate values; only lines with too few numbers are skipped.
TEST(SceneChunk, LightLinesSplitAtRunsOfBlanks) {
  // "dir 0 1" has only two numbers, so the light keeps its default direction.
  const struct {
    const char* dirLine;
    Vec3 dir;
  } cases[] = {
      {"dir 0 1", {0.408, 0.408, 0.816}},
      {"dir\t0\t1\t2", {0, 1, 2}},
      {"dir 0  1 2", {0, 1, 2}},
      {"dir  0 1 2 ", {0, 1, 2}},
  };
  for (const auto& c : cases) {
    const auto doc = readDoc(std::string("Scene {\n dirlights 1 {\n  light {\n   ") + c.dirLine + "\n  }\n }\n}\n");
    ASSERT_EQ(doc->scene.dirlights.size(), 1u) << c.dirLine;
    EXPECT_EQ(doc->scene.dirlights[0].dir, c.dir) << c.dirLine;
  }
}

// When input ends inside a dirlights block, no light is added, but head, set before the block,
// stays. Both calls report endOfInput, not closed.
TEST(SceneChunk, InputEndingInsideALightKeepsTheValuesBefore) {
  MqoDocument doc;
  EXPECT_EQ(readSceneChunk(doc, readerOver("head 1.5\ndirlights 1 {\n light {\n  dir 1 0 0\n")), BlockEnd::endOfInput);
  EXPECT_EQ(doc.scene.head, 1.5);
  EXPECT_TRUE(doc.scene.dirlights.empty());
  EXPECT_EQ(readSceneChunk(doc, readerOver("dirlights 1 {\n")), BlockEnd::endOfInput);
  EXPECT_TRUE(doc.scene.dirlights.empty());
}

TEST(SceneChunk, ClosingLineOfAnotherNestedBlockEndsTheChunk) {
  // The '}' that closes the unknown "mirror 1" block ends the Scene chunk itself. "zoom2 9" and
  // the next '}' therefore fall outside it, and zoom2 keeps its default 5.
  const auto doc = readDoc("Scene {\n mirror 1 {\n  x 1\n }\n zoom2 9\n}\nScene {\n head 2\n}\n");
  EXPECT_EQ(doc->scene.zoom2, 5.0);
  EXPECT_EQ(doc->scene.head, 2.0);  // the second chunk is read all the same
}

TEST(SceneChunk, SecondChunkAddsItsLightsAfterTheFirst) {
  // Values from both chunks survive: head comes from the first and zoom2 from the second. Lights
  // accumulate in chunk order.
  const auto doc = readDoc(
      "Scene {\n head 1\n dirlights 1 {\n  light {\n   dir 1 0 0\n  }\n }\n}\n"
      "Scene {\n zoom2 3\n dirlights 1 {\n  light {\n   dir 0 1 0\n  }\n }\n}\n");
  EXPECT_EQ(doc->scene.head, 1.0);
  EXPECT_EQ(doc->scene.zoom2, 3.0);
  ASSERT_EQ(doc->scene.dirlights.size(), 2u);
  EXPECT_EQ(doc->scene.dirlights[1].dir, Vec3(0, 1, 0));
}

TEST(ObjectChunk, ReadsItsSettings) {
  MqoObject obj;
  BlockCountMismatches counts;
  // "scale 2 3" has two numbers, so scale stays (1,1,1). "rotation" with four numbers takes the
  // first three. "Depth 7" differs in case from "depth", so depth stays 1.
  EXPECT_EQ(readObjectChunk(obj, readerOver(
                                        "\tuid 5\n\tdepth 1\n\tfolding 1\n\tscale 2 3\n\trotation 10  20 30 40\n"
                                        "\ttranslation 1 2 3\n\tvisible 15\n\tlocking 1\n\tshading 0\n\tfacet 59.5\n"
                                        "\tcolor 0.5 0.5 0.5\n\tcolor_type 1\n\tmirror 1\n\tDepth 7\n}\n"), counts), ObjectChunkEnd::closed);
  EXPECT_EQ(obj.uid, 5);
  EXPECT_EQ(obj.depth, 1);
  EXPECT_EQ(obj.folding, 1);
  EXPECT_EQ(obj.scale, Vec3(1, 1, 1));
  EXPECT_EQ(obj.rotation, Vec3(10, 20, 30));
  EXPECT_EQ(obj.translation, Vec3(1, 2, 3));
  EXPECT_EQ(obj.visible, 15);
  EXPECT_EQ(obj.locking, 1);
  EXPECT_EQ(obj.shading, 0);
  EXPECT_EQ(obj.facet, 59.5);
  EXPECT_EQ(obj.color, ColorF(0.5, 0.5, 0.5, 1.0));
  EXPECT_EQ(obj.color_type, 1);
}

TEST(ObjectChunk, VerticesAndFacesInFileOrder) {
  MqoObject obj;
  BlockCountMismatches counts;
  // The vertex count of 99 has no effect; only the four lines inside count. A double space still
  // separates, a line of four numbers keeps the first three, a blank face line is a face with no
  // indices, and "V( 0 1 2 3)" still parses with the space after the parenthesis.
  EXPECT_EQ(readObjectChunk(obj, readerOver("\tvertex 99 {\n\t\t1 2 3\n\t\t1  2 3\n\n\t\t4 5 6 7\n\t}\n"
                      "\tface 1 {\n\t\t3 V(0 1 2) M(0)\n\t\t\n\t\t4 V( 0 1 2 3)\n\t}\n}\n"), counts), ObjectChunkEnd::closed);
  ASSERT_EQ(obj.vertices.size(), 4u);
  EXPECT_EQ(obj.vertices[0], Vec3(1, 2, 3));
  EXPECT_EQ(obj.vertices[1], Vec3(1, 2, 3));
  EXPECT_EQ(obj.vertices[2], Vec3(0, 0, 0));  // an empty line still counts as a vertex
  EXPECT_EQ(obj.vertices[3], Vec3(4, 5, 6));
  ASSERT_EQ(obj.faces.size(), 3u);
  EXPECT_TRUE(obj.faces[1].vertexIndices.empty());
  EXPECT_EQ(obj.faces[2].vertexIndices, (Array<int32>{0, 1, 2, 3}));
}

// The counts of the blocks are never trusted: the lines decide.
TEST(ObjectChunk, BlockCountsThatLieChangeNothing) {
  // The counts cover the largest int32, zero, a negative number, a non-number, an empty string and
  // a value beyond int32. In every case exactly the two vertex lines and the one face line are
  // read.
  for (const char* count : {"2147483647", "0", "-5", "x", "", "99999999999"}) {
    MqoObject obj;
    BlockCountMismatches counts;
    const std::string c = count;
    EXPECT_EQ(readObjectChunk(obj, readerOver("\tvertex " + c + " {\n\t\t1 2 3\n\t\t4 5 6\n\t}\n\tface " + c +
                                                 " {\n\t\t3 V(0 1 1) M(0)\n\t}\n}\n"), counts), ObjectChunkEnd::closed);
    ASSERT_EQ(obj.vertices.size(), 2u) << count;
    EXPECT_EQ(obj.vertices[1], Vec3(4, 5, 6)) << count;
    ASSERT_EQ(obj.faces.size(), 1u) << count;
    EXPECT_EQ(obj.faces[0].vertexIndices, (Array<int32>{0, 1, 1})) << count;
  }
}

TEST(ObjectChunk, SkipsVertexattrAndUnknownBlocks) {
  MqoObject obj;
  BlockCountMismatches counts;
  // The vertexattr block with its nested blocks and the unknown mirror_block are skipped whole,
  // including the "depth 9" inside. depth comes only from the line after them.
  EXPECT_EQ(readObjectChunk(obj, readerOver("\tvertexattr {\n\t\tuid {\n\t\t\t1\n\t\t}\n\t\tweit {\n\t\t}\n\t}\n"
                                               "\tmirror_block {\n\t\tdepth 9\n\t}\n\tdepth 2\n}\n"), counts), ObjectChunkEnd::closed);
  EXPECT_EQ(obj.depth, 2);
}

TEST(ObjectChunk, EndsTheReadingAtBVertexOrTheEndOfInput) {
  // BVertex stops the reading with binaryVertices. Input that ends inside any block, or between
  // plain settings, gives endOfInput.
  const std::pair<const char*, ObjectChunkEnd> cut[] = {
      {"\tdepth 1\n\tBVertex 8 {\n\t}\n}\n", ObjectChunkEnd::binaryVertices},
      {"\tvertex 2 {\n\t\t1 2 3\n", ObjectChunkEnd::endOfInput},
      {"\tface 2 {\n\t\t3 V(0 1 2)\n", ObjectChunkEnd::endOfInput},
      {"\tvertexattr {\n\t\tuid {\n\t\t}\n", ObjectChunkEnd::endOfInput},
      {"\tmirror_block {\n", ObjectChunkEnd::endOfInput},
      {"\tdepth 1\n", ObjectChunkEnd::endOfInput},
  };
  for (const auto& [body, end] : cut) {
    MqoObject obj;
    BlockCountMismatches counts;
    EXPECT_EQ(readObjectChunk(obj, readerOver(body), counts), end) << body;
  }
}

TEST(SkipBlock, CountsNestedBlocks) {
  // skipBlock starts one level inside a block. Here "{" and " b {" each open a level and each '}'
  // closes one; the third '}' reaches level zero and returns closed, leaving "next" unread. In the
  // second call, "{" then "}" only bring the depth back to one, so input runs out first.
  s3d::TextReader reader = readerOver("a\n{\n b {\n }\n}\n}\nnext\n");
  EXPECT_EQ(skipBlock(reader), BlockEnd::closed);
  EXPECT_EQ(reader.readLine(), u"next");
  EXPECT_EQ(skipBlock(readerOver("{\n}\n")), BlockEnd::endOfInput);
}

// A one-line block such as "shadermappingparam Bump 1 { }" used to open a level it never
// closed, so the skip ran on past the block's end and swallowed the chunks after it.
TEST(SkipBlock, OneLineBlockSwallowedTheChunksAfterIt) {
  // "mask { }" and "other {}" open and close on the same line and leave the depth unchanged. The
  // third line's '}' therefore ends the skipped block.
  s3d::TextReader reader = readerOver("\tmask { }\n\tother {}\n}\nnext\n");
  EXPECT_EQ(skipBlock(reader), BlockEnd::closed);
  EXPECT_EQ(reader.readLine(), u"next");

  // The BackImage line holds a brace pair inside a quoted name. The chunk must still end at its
  // own '}' so that the Object after it is read.
  const auto doc = readDoc("BackImage {\n\tpers \"a{b}.bmp\" 0 0 1 1\n}\nObject \"o\" {\n}\n");
  EXPECT_EQ(doc->objects.size(), 1u);
}

}  // namespace
}  // namespace vantrel
