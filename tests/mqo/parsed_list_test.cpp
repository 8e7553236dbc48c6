// Vertex and face blocks read a chunk at a time on several threads give exactly what parsing
// their lines one by one gives.
#include "mqo/parsed_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "mqo/line_parsers.h"
#include "platform/encoding.h"
#include "tests/mqo/mqo_test_support.h"

namespace vantrel {
namespace {

using test::same;
using test::sameList;

bool same(const MqoFace& a, const MqoFaceValues& b) {
  return a.vertexIndices == b.vertexIndices && a.material == b.material && a.uid == b.uid &&
         sameList(Array<Vec2>(a.uvs.begin(), a.uvs.end()), b.uvs) && sameList(Array<double>(a.crs.begin(), a.crs.end()), b.crs);
}

const auto appendFace = [](MqoFaces& faces, auto line) { appendFaceTrimmed(faces, line); };
const auto appendVertex = [](Array<Vec3>& vertices, auto line) { vertices.push_back(parseVec3Trimmed(line)); };

std::u16string ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Face lines of many shapes: few and many corners, CRS, blanks, CRLF, text that is not ASCII.
std::vector<std::u16string> faceLines(size_t count, unsigned seed, bool asciiOnly = false) {
  static const char16_t* const shapes[] = {
      u"\t\t3 V(0 1 2) M(0) UV(0 0 1 0 1 1)",
      u"\t\t4 V(10 11 12 13) M(4) UV(0.5 0.25 0.125 1 0 0 1 1)\r",
      u"",
      u"   ",
      u"\t\t5 V(1 2 3 4 5) M(1) UV(0 0 1 0 1 1 0 1 0.5 0.5) CRS(0.1 0.2 0.3 0.4 0.5)",
      u"\t\t12 V(0 1 2 3 4 5 6 7 8 9 10 11) M(2)",
      u"\t\t2 V(7 8)",
      u"\t\t3 M(3) V(5 6 7) UID(99)\r",
      u"\t\t3 V(1 2 3) M(1) COL(4294967295 0 0) \u9802\u70b9",
      u"\t\t4 V(-1 2147483648 0x10 010) M(9) UV(nan inf 1e3 -1.5e-2 1. .25 0 0)",
      u"\t\t3 V(1 2 3) M(0) UV(0.2431666666666666666666666667 1 2 3 4 5)",
      u"\t\t1 V(3)",
  };
  std::mt19937 rng(seed);
  std::vector<std::u16string> lines;
  for (size_t i = 0; i < count; ++i) {
    std::u16string line = shapes[rng() % std::size(shapes)];
    if (asciiOnly && line.find(u'\u9802') != std::u16string::npos) line = shapes[0];
    // vertex numbers that differ from line to line, so that a misplaced face shows
    line += u" UID(" + ascii(std::to_string(i)) + u")";
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::u16string> vertexLines(size_t count) {
  std::vector<std::u16string> lines;
  for (size_t i = 0; i < count; ++i) {
    const std::string s = "\t\t" + std::to_string(i) + ".5 -" + std::to_string(i % 97) + " " +
                          (i % 5 == 0 ? "1e-3" : std::to_string(i * 3)) + (i % 7 == 0 ? "\r" : "");
    lines.push_back(ascii(s));
  }
  return lines;
}

std::u16string joined(const std::vector<std::u16string>& lines) {
  std::u16string text;
  for (const std::u16string& l : lines) text += l + u"\n";
  return text;
}

String trimmedLine(const std::u16string& line) { return String(trimView(line)); }

struct BlockCase {
  const char* name;
  bool closed;          // a closing line follows the lines
  bool lastLineFeed;    // the file ends with LF (when not closed)
  bool cp932;           // the file is in code page 932 rather than UTF-8
  bool asciiOnly;       // plain ASCII: the chunks go to the parsing as bytes
};

constexpr BlockCase kCases[] = {
    {"closed", true, true, false, false},
    {"closed cp932", true, true, true, false},
    {"closed ascii", true, true, false, true},
    {"input ends", false, true, false, false},
    {"input ends without LF", false, false, false, false},
    {"input ends ascii without LF", false, false, false, true},
    {"input ends cp932", false, true, true, false},
};

std::string encoded(const std::u16string& text, bool cp932) {
  return cp932 ? s3d::encoding::encodeCP932(text) : s3d::encoding::encodeUTF8(text);
}

// on the calling thread, and shared out in batches as a big file's are
constexpr ListReading kReadings[] = {ListReading::here, ListReading::sharedInSmallBatches, ListReading::shared};

TEST(ParsedList, FaceBlocksReadLikeLineByLine) {
  for (const ListReading where : kReadings)
  for (const BlockCase& c : kCases) {
    const std::vector<std::u16string> lines = faceLines(90000, 5, c.asciiOnly);
    std::u16string text = u"face 90000 {\n" + joined(lines);
    if (c.closed) text += u"\t} after\nnext\n";
    if (!c.lastLineFeed) text.pop_back();
    const std::string bytes = encoded(text, c.cp932);
    ASSERT_GT(bytes.size(), 3 * s3d::TextReader::kChunkBytes);
    s3d::TextReader reader = test::readerOver(bytes);
    ASSERT_TRUE(reader.readLine().has_value());
    MqoFaces faces;
    EXPECT_EQ(readParsedList(reader, faces, appendFace, 0, where), c.closed) << c.name;
    ASSERT_EQ(faces.size(), lines.size()) << c.name;
    for (size_t i = 0; i < lines.size(); ++i) {
      ASSERT_TRUE(same(faces[i], parseFaceLine(trimmedLine(lines[i])))) << c.name << ", line " << i;
    }
    if (c.closed) {
      EXPECT_EQ(reader.readLine(), u"next") << c.name;
    }
    EXPECT_EQ(reader.readLine(), s3d::none) << c.name;
  }
}

// Faces that all have the same number of corners keep no corner ends until one differs, in
// whichever piece or batch that one comes.
TEST(ParsedList, RunsOfFacesWithTheSameNumberOfCornersReadLikeLineByLine) {
  for (const ListReading where : kReadings) {
    for (const size_t switchAt : {size_t{0}, size_t{1}, size_t{25000}, size_t{59999}, size_t{60000}}) {
      std::vector<std::u16string> lines;
      for (size_t i = 0; i < 60000; ++i) {
        lines.push_back(i < switchAt ? u"\t\t3 V(1 2 3) M(1)" : u"\t\t4 V(4 5 6 7)");
      }
      s3d::TextReader reader = test::readerOver(encoded(joined(lines) + u"}\n", false));
      MqoFaces faces;
      EXPECT_TRUE(readParsedList(reader, faces, appendFace, 0, where));
      ASSERT_EQ(faces.size(), lines.size()) << switchAt;
      for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_TRUE(same(faces[i], parseFaceLine(trimmedLine(lines[i])))) << switchAt << ", line " << i;
      }
      faces.resize(switchAt / 2);
      ASSERT_EQ(faces.size(), switchAt / 2);
      if (switchAt > 1) {
        EXPECT_EQ(faces[switchAt / 2 - 1].vertexIndices, (Array<int32>{1, 2, 3}));
      }
    }
  }
}

TEST(ParsedList, VertexBlocksReadLikeLineByLineAfterAnyFirstLine) {
  const std::vector<std::u16string> lines = vertexLines(200000);
  // the block may begin anywhere in a chunk, and its closing line anywhere in another
  for (const ListReading where : kReadings)
  for (const size_t before : {size_t{0}, size_t{1}, size_t{30000}}) {
    std::u16string text;
    for (size_t i = 0; i < before; ++i) text += u"x\n";
    text += u"vertex 5 {\n" + joined(lines) + u"}\nnext\n";
    s3d::TextReader reader = test::readerOver(encoded(text, false));
    for (size_t i = 0; i <= before; ++i) ASSERT_TRUE(reader.readLine().has_value());
    s3d::Array<Vec3> vertices;
    EXPECT_TRUE(readParsedList(reader, vertices, appendVertex, 5, where));
    ASSERT_EQ(vertices.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      ASSERT_TRUE(same(vertices[i], parseVec3(String(lines[i])))) << i;
    }
    EXPECT_EQ(reader.readLine(), u"next");
  }
}

TEST(ParsedList, TheFirstLineWithABraceClosesTheBlock) {
  const struct {
    const char* name;
    std::u16string closing;
  } cases[] = {{"alone", u"}"}, {"after a face", u"\t\t3 V(1 2 3) }"}, {"inside a value", u"3 V(1 }2 3)"}};
  for (const ListReading where : kReadings)
  for (const auto& c : cases) {
    for (const bool asciiOnly : {false, true}) {
      const std::vector<std::u16string> lines = faceLines(40000, 9, asciiOnly);
      const std::u16string text = joined(lines) + c.closing + u"\n" + joined(lines) + u"}\n";
      s3d::TextReader reader = test::readerOver(encoded(text, false));
      MqoFaces faces;
      EXPECT_TRUE(readParsedList(reader, faces, appendFace, 0, where)) << c.name;
      EXPECT_EQ(faces.size(), lines.size()) << c.name;
      const Optional<String> next = reader.readLine();
      ASSERT_TRUE(next.has_value()) << c.name;
      EXPECT_EQ(String(trimView(*next)), trimmedLine(lines[0])) << c.name;
    }
  }
}

// A line whose parsing fails (in practice: memory ran out) ends the reading with that
// failure, and the list holds no element that was not parsed.
TEST(ParsedList, AFailureComesOutAndLeavesOnlyParsedElements) {
  const std::vector<std::u16string> lines = vertexLines(150000);
  for (const ListReading where : kReadings)
  for (const size_t failing : {size_t{10}, size_t{70000}, size_t{149999}}) {
    std::u16string text = joined(lines) + u"}\n";
    const std::u16string marker = u"\t\tfail";
    const std::u16string wanted = lines[failing];
    text.replace(text.find(wanted + u"\n"), wanted.size(), marker);
    const auto parse = [&](Array<Vec3>& list, auto line) {
      if (String(line.begin(), line.end()) == trimView(marker)) throw std::runtime_error("no memory");
      list.push_back(parseVec3Trimmed(line));
    };
    s3d::TextReader reader = test::readerOver(encoded(text, false));
    s3d::Array<Vec3> vertices;
    EXPECT_THROW(readParsedList(reader, vertices, parse, 0, where), std::runtime_error);
    EXPECT_LE(vertices.size(), failing);
    for (size_t i = 0; i < vertices.size(); ++i) {
      ASSERT_TRUE(same(vertices[i], parseVec3(String(lines[i])))) << failing << " at " << i;
    }
  }
}

}  // namespace
}  // namespace vantrel
