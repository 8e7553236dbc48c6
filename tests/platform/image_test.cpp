/*
 * Checks that Image decodes BMP, PNG, TGA, JPEG and GIF files, read from a path, into RGBA pixels,
 * and that DynamicTexture wraps such images. Each test image is built in memory, either as a
 * hand-written BMP or as stb_image_write output. It is written into a TempDir, loaded back by
 * path, and compared pixel by pixel through expectPixels. Further cases show that file content
 * decides the format and that lookup ignores case and doubled slashes. They also show that bad
 * input yields an empty Image and that non-regular or oversized files are refused.
 */
#include "platform/image.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/mesh.h"
#include "platform/texture.h"
#include "tests/support/temp_dir.h"

namespace {

using s3d::Color;
using s3d::DynamicTexture;
using s3d::Image;
using s3d::String;
using vantrel::test::TempDir;

// Appends v as two bytes, low byte first, as BMP's little-endian fields need; bits above the low
// 16 are dropped.
void put16(std::string& s, unsigned v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Writes the low 16 bits, then the high 16, so 78 becomes the bytes 4E 00 00 00.
void put32(std::string& s, unsigned v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// A 24-bit BMP written by hand: rows bottom-up, BGR, each row padded to four bytes.
std::string bmp24(int w, int h, const std::vector<Color>& topDown) {
  // Each row holds 3 bytes per pixel, rounded up to a multiple of four: for w = 3, (9 + 3) / 4 * 4
  // = 12, leaving three padding bytes per row.
  const unsigned row = static_cast<unsigned>((w * 3 + 3) / 4 * 4);
  std::string s = "BM";
  // The file size is the 54 header bytes plus the pixel data: 54 + 12 * 2 = 78 for a 3x2 image. A
  // zero reserved field and the pixel offset 54 follow.
  put32(s, 54 + row * static_cast<unsigned>(h));
  put32(s, 0);
  put32(s, 54);
  // Info header size 40, then the width and a positive height; a positive height means the rows
  // are stored bottom-up.
  put32(s, 40);
  put32(s, static_cast<unsigned>(w));
  put32(s, static_cast<unsigned>(h));
  // One plane, 24 bits per pixel and no compression, then the pixel data size, two resolution
  // fields and two zero palette counts.
  put16(s, 1);
  put16(s, 24);
  put32(s, 0);
  put32(s, row * static_cast<unsigned>(h));
  put32(s, 2835);
  put32(s, 2835);
  put32(s, 0);
  put32(s, 0);
  // Walks the top-down rows from last to first, so the file stores them bottom-up; topDown must
  // hold at least w * h colours.
  for (int y = h - 1; y >= 0; --y) {
    std::string line;
    for (int x = 0; x < w; ++x) {
      const Color& c = topDown[static_cast<size_t>(y * w + x)];
      line += {static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r)};
    }
    line.resize(row, '\0');
    s += line;
  }
  return s;
}

// Six distinct colours fill a 3x2 image, so a swapped channel or a flipped row shows as a
// mismatch.
std::vector<Color> pattern() {
  return {Color(255, 0, 0), Color(0, 255, 0), Color(0, 0, 255), Color(10, 20, 30), Color(255, 255, 255),
          Color(0, 0, 0)};
}

// stb's write callback: context is the std::string that collects the encoded bytes.
void appendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// Hands the Color array to stb as four one-byte channels per pixel with a row stride of w * 4. An
// unknown kind yields an empty string. JPEG stays lossy even at quality 100.
std::string encodeWithStb(const char* kind, int w, int h, const std::vector<Color>& pixels) {
  std::string out;
  const void* data = pixels.data();
  if (std::string(kind) == "png") stbi_write_png_to_func(appendBytes, &out, w, h, 4, data, w * 4);
  if (std::string(kind) == "tga") stbi_write_tga_to_func(appendBytes, &out, w, h, 4, data);
  if (std::string(kind) == "jpg") stbi_write_jpg_to_func(appendBytes, &out, w, h, 4, data, 100);
  return out;
}

// A failed ASSERT here leaves only this helper, not the calling test. Colour channels may differ
// by up to tolerance, but alpha must match exactly.
void expectPixels(const Image& image, int w, int h, const std::vector<Color>& expected, int tolerance) {
  ASSERT_FALSE(image.isEmpty());
  ASSERT_EQ(image.width(), w);
  ASSERT_EQ(image.height(), h);
  ASSERT_EQ(image.pixels().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Color& got = image.pixels()[i];
    EXPECT_NEAR(got.r, expected[i].r, tolerance) << i;
    EXPECT_NEAR(got.g, expected[i].g, tolerance) << i;
    EXPECT_NEAR(got.b, expected[i].b, tolerance) << i;
    EXPECT_EQ(got.a, expected[i].a) << i;
  }
}

TEST(Image, DecodesBmpPngTgaJpegAndGif) {
  TempDir dir;
  const auto px = pattern();
  expectPixels(Image(String::FromUTF8(dir.write("a.bmp", bmp24(3, 2, px)))), 3, 2, px, 0);
  expectPixels(Image(String::FromUTF8(dir.write("a.png", encodeWithStb("png", 3, 2, px)))), 3, 2, px, 0);
  expectPixels(Image(String::FromUTF8(dir.write("a.tga", encodeWithStb("tga", 3, 2, px)))), 3, 2, px, 0);
  // An 8x8 uniform grey fills one JPEG block, and lossy coding may shift each channel by up to 3.
  const std::vector<Color> grey(64, Color(128, 128, 128));
  expectPixels(Image(String::FromUTF8(dir.write("a.jpg", encodeWithStb("jpg", 8, 8, grey)))), 8, 8, grey, 3);
  // the smallest GIF: one red pixel
  const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00"
                        "\x00\x02\x02\x44\x01\x00;",
                        35);
  expectPixels(Image(String::FromUTF8(dir.write("a.gif", gif))), 1, 1, {Color(255, 0, 0)}, 0);
}

TEST(Image, KeepsAlpha) {
  TempDir dir;
  const std::vector<Color> px = {Color(1, 2, 3, 0), Color(4, 5, 6, 128)};
  // The fully transparent pixel must keep its colour 1, 2, 3, so the decoder may neither zero nor
  // premultiply colour by alpha.
  expectPixels(Image(String::FromUTF8(dir.write("a.png", encodeWithStb("png", 2, 1, px)))), 2, 1, px, 0);
}

TEST(Image, TheSignatureDecidesNotTheExtension) {
  TempDir dir;
  const auto px = pattern();
  // BMP bytes under a .png name, and PNG bytes with no extension, both decode, so the format is
  // taken from the content.
  expectPixels(Image(String::FromUTF8(dir.write("really_a_bmp.png", bmp24(3, 2, px)))), 3, 2, px, 0);
  expectPixels(Image(String::FromUTF8(dir.write("noext", encodeWithStb("png", 3, 2, px)))), 3, 2, px, 0);
}

TEST(Image, FindsTheFileLikeTheFileSystem) {
  TempDir dir;
  dir.write("Texture/Body.BMP", bmp24(3, 2, pattern()));
  // A lowercased path and doubled separators still find Texture/Body.BMP.
  EXPECT_FALSE(Image(dir.str() + u"/texture/body.bmp").isEmpty());
  EXPECT_FALSE(Image(dir.str() + u"//Texture//Body.BMP").isEmpty());
}

TEST(Image, EmptyWhenUnreadableOrUndecodable) {
  TempDir dir;
  const std::string png = encodeWithStb("png", 3, 2, pattern());
  // Each input gives an empty Image: a missing file, text, zero bytes, a PNG cut in half, a BMP
  // cut to 20 bytes (inside its 54-byte header), a directory, and an empty path.
  EXPECT_TRUE(Image(dir.str("missing.png")).isEmpty());
  EXPECT_TRUE(Image(String::FromUTF8(dir.write("text.png", "Metasequoia Document\n"))).isEmpty());
  EXPECT_TRUE(Image(String::FromUTF8(dir.write("empty.png", ""))).isEmpty());
  EXPECT_TRUE(Image(String::FromUTF8(dir.write("cut.png", png.substr(0, png.size() / 2)))).isEmpty());
  EXPECT_TRUE(Image(String::FromUTF8(dir.write("cut.bmp", bmp24(3, 2, pattern()).substr(0, 20)))).isEmpty());
  EXPECT_TRUE(Image(dir.str()).isEmpty());  // a folder
  EXPECT_TRUE(Image(String()).isEmpty());
  const Image image(dir.str("missing.png"));
  EXPECT_EQ(image.width(), 0);
  EXPECT_EQ(image.height(), 0);
}

// a texture name such as "..\\..\\dev\\zero" must not read a device until memory runs out
TEST(Image, OnlyRegularFilesWithinTheLimitAreRead) {
  TempDir dir;
  const std::string bmp = bmp24(3, 2, pattern());
  // A FIFO with no writer: opening it for reading could block, so it must be refused as a
  // non-regular file.
  ASSERT_EQ(::mkfifo(dir.file("fifo.bmp").c_str(), 0600), 0);
  // a valid image followed by zeros up to one byte over the limit, as a sparse file
  const std::string huge = dir.write("huge.bmp", bmp);
  // Zeros extend the file to one byte past kMaxImageFileBytes. The same BMP under the limit
  // decodes at the end, so the refusal comes from the size alone.
  std::filesystem::resize_file(huge, s3d::kMaxImageFileBytes + 1);

  // /dev/zero never ends and is not a regular file.
  EXPECT_TRUE(Image(u"/dev/zero").isEmpty());
  EXPECT_TRUE(Image(dir.str("fifo.bmp")).isEmpty());
  EXPECT_TRUE(Image(String::FromUTF8(huge)).isEmpty());
  expectPixels(Image(String::FromUTF8(dir.write("small.bmp", bmp))), 3, 2, pattern(), 0);
}

TEST(Image, Filled) {
  // Every pixel takes the given colour, alpha included.
  const Image image(3, 2, Color(1, 2, 3, 4));
  EXPECT_EQ(image.width(), 3);
  EXPECT_EQ(image.height(), 2);
  EXPECT_EQ(std::vector<Color>(image.pixels().begin(), image.pixels().end()), std::vector<Color>(6, Color(1, 2, 3, 4)));
  // A zero or negative dimension gives an empty image.
  EXPECT_TRUE(Image(0, 5, Color()).isEmpty());
  EXPECT_TRUE(Image(-1, -1, Color()).isEmpty());
}

TEST(DynamicTexture, FromAnImageOrAFill) {
  const DynamicTexture white(32, 32, Color(255, 255, 255, 255));
  ASSERT_FALSE(white.isEmpty());
  EXPECT_EQ(white.width(), 32);
  EXPECT_EQ(white.height(), 32);
  EXPECT_EQ(white.resource()->image.pixels().front(), Color(255, 255, 255, 255));
  // The pixel format constant is pinned to 28.
  EXPECT_EQ(DynamicTexture::kFormatR8G8B8A8, 28);

  const Image image(2, 3, Color(9, 9, 9));
  const DynamicTexture fromImage(image);
  EXPECT_EQ(fromImage.width(), 2);
  EXPECT_EQ(fromImage.height(), 3);
  // The texture's resource holds the very pixel buffer of the source Image.
  EXPECT_EQ(fromImage.resource()->image.pixels().data(), image.pixels().data()) << "shared, not copied";

  const DynamicTexture empty{Image()};
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(empty.width(), 0);
  EXPECT_TRUE(DynamicTexture().isEmpty());
  EXPECT_TRUE(DynamicTexture(0, 0, Color()).isEmpty());

  // A copy compares equal to its original, while a texture of the same size and another colour
  // does not.
  const DynamicTexture copy = white;  // a shared handle
  EXPECT_EQ(copy, white);
  EXPECT_NE(DynamicTexture(32, 32, Color()), white);
}

}  // namespace
