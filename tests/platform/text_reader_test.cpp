/*
 * Writes bytes into a fresh temporary folder, opens them with TextReader by a UTF-8 path, and
 * compares what readLine, readAll, encoding(), openError() and the chunk calls peekDecoded,
 * peekAscii and skipDecoded return with text built independently in the test. utf16le and utf16be
 * encode by hand, bigText and splitLines produce large text together with the lines readLine
 * should give, and allLines drains a reader. Many cases put a line end or a multi-byte character
 * on either side of TextReader::kChunkBytes. Copies of a reader share one read position, which
 * allLines relies on.
 */
#include "platform/text_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "tests/support/temp_dir.h"

namespace {

using s3d::String;
using s3d::TextReader;
using s3d::encoding::TextEncoding;
using vantrel::test::TempDir;

// Takes the reader by value, but the copy shares the original's read position. After this call the
// caller's reader is at the end too, so its next readLine returns nothing.
std::vector<std::u16string> allLines(TextReader reader) {
  std::vector<std::u16string> lines;
  while (const s3d::Optional<String> line = reader.readLine()) lines.push_back(*line);
  return lines;
}

// Low byte first: the unit 0x982D becomes the bytes 0x2D then 0x98.
std::string utf16le(std::u16string_view s) {
  std::string out;
  for (const char16_t c : s) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// High byte first: the same unit 0x982D becomes 0x98 then 0x2D.
std::string utf16be(std::u16string_view s) {
  std::string out;
  for (const char16_t c : s) {
    out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xFF));
  }
  return out;
}

// lines is what successive readLine calls give. all is readAll's text, in which CRLF and a lone CR
// both become LF, while readLine splits only at LF and drops a single CR right before it.
struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::u16string> lines;
  std::u16string all;
};

TEST(TextReaderReadLine, LineEndsAndLastLine) {
  // The last case holds units 0x0A0D and 0x0D0A, whose bytes include CR and LF. Only a whole unit
  // equal to LF ends a line, so splitting must not work on bytes.
  const LineCase cases[] = {
      {"lf", "a\nb\n", {u"a", u"b"}, u"a\nb\n"},
      {"crlf", "a\r\nb\r\n", {u"a", u"b"}, u"a\nb\n"},
      {"mixed", "a\r\nb\nc\r\n", {u"a", u"b", u"c"}, u"a\nb\nc\n"},
      {"no final line end", "a\nb", {u"a", u"b"}, u"a\nb"},
      {"empty lines", "\n\r\n\nx", {u"", u"", u"", u"x"}, u"\n\n\nx"},
      {"lone cr stays in the line", "a\rb\nc", {u"a\rb", u"c"}, u"a\nb\nc"},
      {"cr before crlf", "a\r\r\n", {u"a\r"}, u"a\n\n"},
      {"cr at the very end", "a\r", {u"a\r"}, u"a\n"},
      {"only a line end", "\n", {u""}, u"\n"},
      {"utf-8 bom skipped", "\xEF\xBB\xBFMetasequoia Document\r\nFormat", {u"Metasequoia Document", u"Format"},
       u"Metasequoia Document\nFormat"},
      {"cp932", "\x93\xAA\r\n\x8A\xE7", {u"\u982D", u"\u9854"}, u"\u982D\n\u9854"},
      {"utf-16le", "\xFF\xFE" + utf16le(u"\u982D\r\nb\n"), {u"\u982D", u"b"}, u"\u982D\nb\n"},
      {"utf-16be", "\xFE\xFF" + utf16be(u"a\r\n\u982D"), {u"a", u"\u982D"}, u"a\n\u982D"},
      {"utf-16le cr byte that is no line end", "\xFF\xFE" + utf16le(u"\u0A0D\u0D0A\n"), {u"\u0A0D\u0D0A"},
       u"\u0A0D\u0D0A\n"},
  };
  // Each case gets its own folder. readAll is checked on a new reader because this one has already
  // been read to its end.
  for (const LineCase& c : cases) {
    TempDir dir;
    const String path = String::FromUTF8(dir.write("t.txt", c.bytes));
    TextReader reader(path);
    ASSERT_TRUE(reader.isOpened()) << c.name;
    EXPECT_EQ(allLines(reader), c.lines) << c.name;
    EXPECT_FALSE(reader.readLine().has_value()) << c.name;
    EXPECT_EQ(TextReader(path).readAll(), String(c.all)) << c.name;
  }
}

TEST(TextReaderOpen, EncodingOfEachKindOfFile) {
  // Empty and pure ASCII files count as UTF8, a BOM alone decides its file's encoding, and bytes
  // that are not valid UTF-8 give CP932.
  const std::pair<std::string, TextEncoding> cases[] = {
      {"", TextEncoding::UTF8},
      {"ascii\n", TextEncoding::UTF8},
      {"\xEF\xBB\xBF", TextEncoding::UTF8WithBOM},
      {"\xFF\xFE", TextEncoding::UTF16LE},
      {"\xFE\xFF", TextEncoding::UTF16BE},
      {"\xE9\xA0\xAD\n", TextEncoding::UTF8},
      {"\x93\xAA\n", TextEncoding::CP932},
      {"x\n\xE9\xA0", TextEncoding::UTF8},  // a sequence cut off by the end passes
  };
  for (const auto& [bytes, expected] : cases) {
    TempDir dir;
    TextReader reader(String::FromUTF8(dir.write("t.txt", bytes)));
    ASSERT_TRUE(reader.isOpened());
    EXPECT_EQ(reader.encoding(), expected) << bytes;
  }
}

TEST(TextReaderOpen, EmptyFileOpensWithNoLines) {
  TempDir dir;
  TextReader reader(String::FromUTF8(dir.write("empty.txt", "")));
  EXPECT_TRUE(reader.isOpened());
  EXPECT_FALSE(reader.readLine().has_value());
  EXPECT_EQ(reader.readAll(), String());
  // A file holding only a BOM has no lines, unlike a file holding only a line end, which gives one
  // empty line.
  TextReader bomOnly(String::FromUTF8(dir.write("bom.txt", "\xEF\xBB\xBF")));
  EXPECT_TRUE(bomOnly.isOpened());
  EXPECT_FALSE(bomOnly.readLine().has_value());
}

TEST(TextReaderOpen, MissingFileOrFolderDoesNotOpen) {
  TempDir dir;
  // A missing file, the folder itself, an empty path and a default-constructed reader all stay
  // unopened, and reading from them yields nothing instead of failing.
  TextReader missing(dir.str("nothing.txt"));
  EXPECT_FALSE(missing.isOpened());
  EXPECT_FALSE(missing.readLine().has_value());
  EXPECT_EQ(missing.readAll(), String());
  EXPECT_FALSE(TextReader(dir.str()).isOpened());
  EXPECT_FALSE(TextReader(String()).isOpened());
  TextReader unopened;
  EXPECT_FALSE(unopened.isOpened());
  EXPECT_FALSE(unopened.readLine().has_value());
}

// a device or a FIFO is refused on its opened descriptor: /dev/zero is never read, and a FIFO
// without a writer never waited on
TEST(TextReaderOpen, OnlyRegularFilesOpen) {
  using s3d::FileSystem::ReadError;
  TempDir dir;
  dir.write("model.mqo", "Metasequoia Document\n");
  ASSERT_EQ(::mkfifo(dir.file("fifo.mqo").c_str(), 0600), 0);
  const struct {
    String path;
    ReadError error;
  } cases[] = {
      {dir.str("model.mqo"), ReadError::none},
      {dir.str("nothing.mqo"), ReadError::missing},
      {dir.str(), ReadError::notRegularFile},
      {dir.str("fifo.mqo"), ReadError::notRegularFile},
      {u"/dev/zero", ReadError::notRegularFile},
  };
  // isOpened is true only for the regular file; openError tells the kinds of failure apart.
  for (const auto& c : cases) {
    const TextReader reader(c.path);
    EXPECT_EQ(reader.isOpened(), c.error == ReadError::none) << c.path.toUTF8();
    EXPECT_EQ(reader.openError(), c.error) << c.path.toUTF8();
  }
}

TEST(TextReaderOpen, FindsFilesInOtherLetterCaseWhereOnlySlashesSeparate) {
  TempDir dir;
  dir.write("Models/Robot_ja.txt", "hello\n");
  // Both the folder name and the file name differ in letter case from what was written, and each
  // '/'-separated part is matched on its own.
  TextReader reader(dir.str() + String(u"/models/ROBOT_JA.TXT"));
  ASSERT_TRUE(reader.isOpened());
  EXPECT_EQ(reader.readLine(), String(u"hello"));
  // a native name: "\\" is one of its bytes (of 表 in a Shift-JIS name)
  EXPECT_FALSE(TextReader(dir.str() + String(u"/models\\ROBOT_JA.TXT")).isOpened());
}

TEST(TextReaderCopies, ShareOneReadPosition) {
  TempDir dir;
  TextReader reader(String::FromUTF8(dir.write("t.txt", "1\n2\n3\n4\n5\n")));
  EXPECT_EQ(reader.readLine(), String(u"1"));
  {
    TextReader copy = reader;
    EXPECT_EQ(copy.readLine(), String(u"2"));
    EXPECT_EQ(copy.readLine(), String(u"3"));
  }
  EXPECT_EQ(reader.readLine(), String(u"4"));
  TextReader other = reader;
  EXPECT_EQ(other.readAll(), String(u"5\n"));
  EXPECT_FALSE(reader.readLine().has_value());
  // Closing one reader closes every copy that shares its state.
  reader.close();
  EXPECT_FALSE(other.isOpened());
}

TEST(TextReaderReadLine, ReusesTheCallersString) {
  TempDir dir;
  TextReader reader(String::FromUTF8(dir.write("t.txt", "a long first line\nb\n")));
  String line;
  // readLine(String&) writes into the caller's string. The second, shorter line fits in the
  // storage left by the first, so the buffer address stays the same.
  ASSERT_TRUE(reader.readLine(line));
  EXPECT_EQ(line, String(u"a long first line"));
  const char16_t* storage = line.data();
  ASSERT_TRUE(reader.readLine(line));
  EXPECT_EQ(line, String(u"b"));
  EXPECT_EQ(line.data(), storage);
  EXPECT_FALSE(reader.readLine(line));
}

TEST(TextReaderReadAll, RestOfTheTextAfterSomeLines) {
  TempDir dir;
  // Once the BOM and the first line are read, readAll returns the rest with the CRLF and the lone
  // CR both turned into LF; a second readAll has nothing left.
  TextReader reader(String::FromUTF8(dir.write("t.txt", "\xEF\xBB\xBFhead\r\nx\r\ny\rz")));
  EXPECT_EQ(reader.readLine(), String(u"head"));
  EXPECT_EQ(reader.readAll(), String(u"x\ny\nz"));
  EXPECT_EQ(reader.readAll(), String());
}

// Text of lines whose characters are one to four bytes in UTF-8 (two in code page 932),
// long enough that chunk boundaries fall inside characters and between CR and LF.
std::u16string bigText(size_t shift, size_t minUnits) {
  // shift leading x's move every later character by that many units, so the four shifts put chunk
  // boundaries at different places inside characters.
  std::u16string text(shift, u'x');
  const std::u16string pieces[] = {u"\u982D\u9854\u30C4\u30A4\u30F3", u"vertex 1.5 -2.25", u"\uFF76\uFF85"};
  // Lines cycle through the three pieces (i % 3), get 0 to 6 extra U+3042 units (i % 7), and end
  // alternately in CRLF and LF until minUnits is reached.
  for (size_t i = 0; text.size() < minUnits; ++i) {
    text += pieces[i % 3];
    text += std::u16string(i % 7, u'\u3042');
    text += (i % 2 == 0) ? u"\r\n" : u"\n";
  }
  return text;
}

// Mirrors readLine: splits at each LF, keeps a last piece that has no LF, and gives no empty line
// after a trailing LF.
std::vector<std::u16string> splitLines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t lf = text.find(u'\n', start);
    if (lf == std::u16string::npos) lf = text.size();
    size_t end = lf;
    // A CR is dropped only when an LF really follows it. At the end of the text lf equals size, so
    // a final CR stays, as readLine keeps it.
    if (end > start && lf < text.size() && text[end - 1] == u'\r') --end;
    lines.push_back(text.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

TEST(TextReaderChunks, LargeFilesReadTheSameInEveryEncoding) {
  for (const size_t shift : {0u, 1u, 2u, 3u}) {
    // This asks for 2.5 chunks' worth of units. The assertion below requires more than three
    // chunks of bytes in every encoding, so each file crosses several boundaries.
    const std::u16string text = bigText(shift, 5 * TextReader::kChunkBytes / 2);
    const std::vector<std::u16string> expected = splitLines(text);
    const std::pair<std::string, std::string> files[] = {
        {"utf8", s3d::encoding::encodeUTF8(text)},
        {"utf8bom", "\xEF\xBB\xBF" + s3d::encoding::encodeUTF8(text)},
        {"cp932", s3d::encoding::encodeCP932(text)},
        {"utf16le", "\xFF\xFE" + utf16le(text)},
        {"utf16be", "\xFE\xFF" + utf16be(text)},
    };
    for (const auto& [name, bytes] : files) {
      ASSERT_GT(bytes.size(), 3u * TextReader::kChunkBytes) << name;
      TempDir dir;
      const String path = String::FromUTF8(dir.write(name, bytes));
      EXPECT_EQ(allLines(TextReader(path)), expected) << name << " shift " << shift;
      TextReader reader(path);
      // Skips 1000 lines; readAll must then return exactly the remaining expected lines, each
      // ended by LF.
      for (int i = 0; i < 1000; ++i) reader.readLine();
      std::u16string rest;
      for (size_t i = 1000; i < expected.size(); ++i) rest += expected[i] + u"\n";
      EXPECT_EQ(reader.readAll(), String(rest)) << name;
    }
  }
}

TEST(TextReaderChunks, CrlfOnEveryByteAroundTheChunkBoundary) {
  constexpr size_t kChunk = TextReader::kChunkBytes;
  // The CR sits at byte at and the LF at at+1, so the pair falls before, across and after the
  // boundary. For at = kChunk - 1, the CR is the last byte of the first chunk and the LF is the
  // first byte of the next.
  for (size_t at = kChunk - 3; at <= kChunk + 2; ++at) {
    std::string bytes(at, 'a');
    bytes += "\r\nb\r\n";
    TempDir dir;
    const auto lines = allLines(TextReader(String::FromUTF8(dir.write("t.txt", bytes))));
    ASSERT_EQ(lines.size(), 2u) << at;
    // The first line keeps all at bytes of 'a', with no CR left on it.
    EXPECT_EQ(lines[0].size(), at);
    EXPECT_EQ(lines[1], u"b");
  }
}

// The file is read once: plain ASCII decodes alike in every encoding, so the encoding is
// only decided at the first other byte, however far into the file it comes.
TEST(TextReaderChunks, TheFirstByteAboveAsciiLateInTheFileDecidesTheEncoding) {
  const std::u16string name = u"\u982d\u30dc\u30fc\u30f3";  // 頭ボーン
  const struct {
    const char* label;
    std::string bytes;
    TextEncoding encoding;
  } cases[] = {
      {"utf8", s3d::encoding::encodeUTF8(name), TextEncoding::UTF8},
      {"cp932", s3d::encoding::encodeCP932(name), TextEncoding::CP932},
  };
  for (const size_t asciiLines : {1u, 3000u, 30000u}) {
    std::string head;
    // Each ASCII line is 15 bytes, so 30000 lines put the first other byte 450000 bytes into the
    // file.
    for (size_t i = 0; i < asciiLines; ++i) head += "\t\t0.125 -3 17\r\n";
    for (const auto& c : cases) {
      TempDir dir;
      const String path = String::FromUTF8(dir.write(c.label, head + c.bytes + "\nend"));
      // encoding() on a reader that has read no line must already be right, even when the deciding
      // byte lies 30000 lines ahead.
      EXPECT_EQ(TextReader(path).encoding(), c.encoding) << c.label << " " << asciiLines;
      TextReader reader(path);
      std::u16string_view line;
      for (size_t i = 0; i < asciiLines; ++i) {
        ASSERT_TRUE(reader.readLine(line));
        ASSERT_EQ(line, u"\t\t0.125 -3 17") << i;
      }
      ASSERT_TRUE(reader.readLine(line));
      EXPECT_EQ(line, name) << c.label << " " << asciiLines;
      EXPECT_EQ(reader.encoding(), c.encoding) << c.label;
      ASSERT_TRUE(reader.readLine(line));
      EXPECT_EQ(line, u"end");
      EXPECT_FALSE(reader.readLine(line));
      TextReader closed(path);
      closed.close();
      // The encoding stays known after close.
      EXPECT_EQ(closed.encoding(), c.encoding) << c.label;
    }
  }
}

TEST(TextReaderChunks, LineLongerThanSeveralChunks) {
  // Each piece is 6 bytes with a three-byte character first, repeated past five chunks and ended
  // by CRLF, so this one line spans several chunks.
  std::string line;
  while (line.size() < 5 * TextReader::kChunkBytes) line += "\xE9\xA0\xAD" "abc";
  TempDir dir;
  const auto lines = allLines(TextReader(String::FromUTF8(dir.write("t.txt", "x\n" + line + "\r\ny"))));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], s3d::encoding::decodeUTF8(line));
  EXPECT_EQ(lines[2], u"y");
}

TEST(TextReaderBadBytes, EachBecomesAReplacementAndTheRestStillReads) {
  TempDir dir;
  // a stray lead byte before a quote, gbk bytes that are invalid in cp932, then normal lines
  const std::string bytes = "Object \"\x8D\" {\r\ntex(\"D:\\\x81\x7F\xFE\\a.tga\")\r\n\x93\xAA\r\nEof\r\n";
  TextReader reader(String::FromUTF8(dir.write("t.mqo", bytes)));
  // Each invalid byte becomes one U+FFFD. The quote after the stray lead byte and the ASCII after
  // the bad bytes survive, and 0x7F comes through as U+007F.
  EXPECT_EQ(reader.encoding(), TextEncoding::CP932);
  EXPECT_EQ(allLines(reader), (std::vector<std::u16string>{u"Object \"\uFFFD\" {", u"tex(\"D:\\\uFFFD\u007F\uFFFD\\a.tga\")",
                                                            u"\u982D", u"Eof"}));
}

TEST(TextReaderBadBytes, InvalidUtf8ThatPassedTheLaxScan) {
  TempDir dir;
  // These bytes pass the encoding scan, so the file counts as UTF8. Decoding still replaces each
  // byte of the three-byte surrogate form and of the five-byte form with U+FFFD.
  TextReader reader(String::FromUTF8(dir.write("t.txt", "a\xED\xA0\x80z\n\xF8\x88\x80\x80\x80\nok")));
  EXPECT_EQ(reader.encoding(), TextEncoding::UTF8);
  EXPECT_EQ(allLines(reader),
            (std::vector<std::u16string>{u"a\uFFFD\uFFFD\uFFFDz", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", u"ok"}));
}

std::filesystem::path corpus() { return std::filesystem::path(VANTREL_CORPUS_DIR) / "mqo"; }

// Every real file gives one line per line end, and nothing is lost to a bad byte.
TEST(TextReaderCorpus, EveryFileReadsToItsEnd) {
  // Skips when the corpus folder is absent.
  if (!std::filesystem::is_directory(corpus())) GTEST_SKIP() << "no corpus";
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus())) {
    if (entry.path().extension() != ".mqo") continue;
    ++files;
    const std::string bytes = vantrel::test::readBytes(entry.path().string());
    // Expected lines: one per LF, plus one for a last line with no LF. "a\nb" gives 2 and "a\n"
    // gives 1.
    size_t expected = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    if (!bytes.empty() && bytes.back() != '\n') ++expected;
    TextReader reader(String::FromUTF8(entry.path().string()));
    ASSERT_TRUE(reader.isOpened()) << entry.path();
    const auto lines = allLines(reader);
    EXPECT_EQ(lines.size(), expected) << entry.path();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], u"Metasequoia Document") << entry.path();
    EXPECT_EQ(lines.back(), u"Eof") << entry.path();
  }
  EXPECT_GT(files, 0u);
}

TEST(TextReaderCorpus, StrayLeadByteAndGbkPath) {
  const auto miku = corpus() / "lsbattle/resources/img/miku/miku.mqo";
  const auto rx5 = corpus() / "graphic_engine/svres/rx5.mqo";
  if (!std::filesystem::exists(miku) || !std::filesystem::exists(rx5)) GTEST_SKIP() << "no corpus";
  // This corpus file reads as CP932 and holds a stray lead byte in an object name.
  TextReader reader(String::FromUTF8(miku.string()));
  EXPECT_EQ(reader.encoding(), TextEncoding::CP932);
  bool found = false;
  for (String line; reader.readLine(line);)
    if (line.startsWith(u"Object ")) {
      EXPECT_EQ(line, String(u"Object \"\u80AFiku1\" {"));  // 0x8D takes the m as its trail byte
      found = true;
      break;
    }
  EXPECT_TRUE(found);

  TextReader gbk(String::FromUTF8(rx5.string()));
  EXPECT_EQ(gbk.encoding(), TextEncoding::CP932);
  size_t texLines = 0;
  // In the second file the tex lines hold bytes that are invalid in CP932. Each must still show
  // the path text after them and contain a U+FFFD.
  for (String line; gbk.readLine(line);)
    if (line.includes(u"tex(\"D:\\3d Model\\vehicle\\")) {
      ++texLines;
      // the bytes after the bad ones still decode
      EXPECT_TRUE(line.includes(u"\\RX5_over _2.0\\RX5_over\\")) << line.toUTF8();
      EXPECT_TRUE(line.includes(u"\uFFFD")) << line.toUTF8();
    }
  EXPECT_GT(texLines, 0u);
}

}  // namespace

namespace {

// The decoded text comes a chunk at a time, whole lines only, and reads on like readLine.
TEST(TextReaderChunks, DecodedTextHoldsWholeLinesAndReadsOnLikeReadLine) {
  std::string bytes;
  std::vector<std::string> expected;
  // Numbered lines are added until the bytes pass three chunks, every third line ended by CRLF,
  // followed by a last line with no line end.
  for (size_t i = 0; bytes.size() < 3 * TextReader::kChunkBytes; ++i) {
    expected.push_back("\t\t" + std::to_string(i) + " V(1 2 3)");
    bytes += expected.back() + (i % 3 == 0 ? "\r\n" : "\n");
  }
  bytes += "last";
  expected.push_back("last");
  TempDir dir;
  TextReader reader(String::FromUTF8(dir.write("t.mqo", bytes)));
  std::u16string_view line;
  ASSERT_TRUE(reader.readLine(line));
  EXPECT_EQ(String(line).toUTF8(), expected[0]);
  size_t next = 1;
  size_t chunks = 0;
  std::u16string_view text;
  // Each round reads one line through readLine, then peeks again and takes the rest of the current
  // decoded chunk whole with skipDecoded, splitting it into lines here.
  while (reader.peekDecoded(text)) {
    ++chunks;
    ASSERT_FALSE(text.empty());
    // one line through readLine, then the rest of the chunk taken whole
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(String(line).toUTF8(), expected[next++]);
    if (!reader.peekDecoded(text)) break;
    // A chunk holds whole lines, so every chunk except the last must end in LF; the last ends with
    // "last", which has no line end.
    const bool endsInLineFeed = text.back() == u'\n';
    std::u16string rest(text);
    reader.skipDecoded(text.size());
    size_t start = 0;
    while (start < rest.size()) {
      size_t end = rest.find(u'\n', start);
      if (end == std::u16string::npos) end = rest.size();
      std::u16string piece = rest.substr(start, end - start);
      // A CR before the LF is part of the chunk's text and is dropped here, as readLine drops it.
      if (!piece.empty() && piece.back() == u'\r') piece.pop_back();
      ASSERT_LT(next, expected.size());
      ASSERT_EQ(String(piece).toUTF8(), expected[next]) << next;
      ++next;
      start = end + 1;
    }
    EXPECT_TRUE(endsInLineFeed || next == expected.size());
  }
  EXPECT_EQ(next, expected.size());
  // At least three chunks must have been peeked, and after the loop readLine must find nothing
  // more.
  EXPECT_GE(chunks, 3u);
  EXPECT_FALSE(reader.readLine(line));
}

}  // namespace

namespace {

// A chunk of plain ASCII can be taken as its bytes; the rest comes decoded, and the two ways
// read the same text.
TEST(TextReaderChunks, PlainAsciiChunksComeAsTheirBytes) {
  std::u16string text;
  for (size_t i = 0; text.size() < 3 * TextReader::kChunkBytes; ++i) {
    text += u"\t\t" + std::u16string(i % 13, u'x') + u" 0.5 -1\n";
    if (i == 40000) text += u"\u982d\u30dc\u30fc\u30f3\n";  // 頭ボーン, in the second chunk
  }
  // The text up to the last LF at or before unit 50000 is pure ASCII, because the non-ASCII line
  // comes much later; it is the whole file of the "ascii" case.
  const std::u16string asciiText = text.substr(0, text.rfind(u'\n', 50000) + 1);
  const struct {
    const char* name;
    std::string bytes;
    bool asciiOnly;     // every chunk plain ASCII
    bool anyAscii;      // some chunk plain ASCII
  } cases[] = {
      {"utf8", s3d::encoding::encodeUTF8(text), false, true},
      {"cp932", s3d::encoding::encodeCP932(text), false, true},
      {"utf16le", "\xFF\xFE" + utf16le(text), false, false},
      {"ascii", s3d::encoding::encodeUTF8(asciiText), true, true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    TextReader reader(String::FromUTF8(dir.write(c.name, c.bytes)));
    std::u16string read;
    size_t asciiChunks = 0;
    size_t decodedChunks = 0;
    for (;;) {
      std::string_view bytes;
      std::u16string_view units;
      if (reader.peekAscii(bytes)) {
        ++asciiChunks;
        read.append(bytes.begin(), bytes.end());
        // half through the bytes, the rest through a line read: both move the same position
        reader.skipDecoded(bytes.size() / 2);
        std::u16string_view line;
        ASSERT_TRUE(reader.readLine(line));
        // read took the chunk whole. Its unread second half is cut off and replaced by the line
        // readLine returned plus its LF: a 10-byte chunk keeps 5 bytes, then gets the line from
        // byte 5 on.
        read.resize(read.size() - (bytes.size() - bytes.size() / 2));
        read.append(line);
        read += u"\n";
      } else if (reader.peekDecoded(units)) {
        ++decodedChunks;
        read.append(units);
        reader.skipDecoded(units.size());
      } else {
        break;
      }
    }
    EXPECT_TRUE(read == (c.asciiOnly ? asciiText : text)) << c.name;  // too long to print
    // A UTF-16 file never gives an ASCII chunk, since each unit takes two bytes. Only the
    // all-ASCII file gives no decoded chunk.
    EXPECT_EQ(decodedChunks == 0, c.asciiOnly) << c.name;
    EXPECT_EQ(asciiChunks > 0, c.anyAscii) << c.name;
  }
}

}  // namespace

namespace {

// The reading is sized by the file's length at its opening; lines added afterwards still come.
// An appender must not keep the reading going without end: what the file gains after the
// opening is not read, by the lines nor by the encoding's scan.
TEST(TextReaderChunks, AFileThatGrowsAfterTheOpeningIsReadToItsSizeAtTheOpening) {
  TempDir dir;
  const std::string path = dir.write("growing.txt", "a\nb");
  // The reader opens the file at 3 bytes. The 100000 lines appended after that carry bytes above
  // ASCII.
  TextReader reader(String::FromUTF8(path));
  {
    std::ofstream more(path, std::ios::binary | std::ios::app);
    for (int i = 0; i < 100000; ++i) more << "line \x82\xa0" << i << "\n";
  }
  EXPECT_EQ(reader.readLine(), u"a");
  EXPECT_EQ(reader.readLine(), u"b");
  EXPECT_FALSE(reader.readLine());
  // The appended bytes are never scanned, so the encoding is the one decided from "a\nb" alone.
  // Stopping at the opening size counts as no read error.
  EXPECT_EQ(reader.encoding(), s3d::encoding::TextEncoding::UTF8);
  EXPECT_EQ(reader.readError(), 0);
}

}  // namespace
