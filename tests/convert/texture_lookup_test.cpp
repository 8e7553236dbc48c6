#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "convert/convert_document.h"
#include "tests/support/shift_jis_names.h"
#include "tests/support/temp_dir.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// A 24-bit BMP of width x 1 pixels; the width tells the tests which file was loaded.
void writeBmp(const fs::path& path, int width) {
  fs::create_directories(path.parent_path());
  const int rowBytes = (width * 3 + 3) / 4 * 4;
  const int fileSize = 54 + rowBytes;
  std::string b = "BM";
  auto u32 = [&b](int v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&b](int v) {
    b.push_back(static_cast<char>(v & 0xff));
    b.push_back(static_cast<char>((v >> 8) & 0xff));
  };
  u32(fileSize), u32(0), u32(54), u32(40), u32(width), u32(1), u16(1), u16(24);
  u32(0), u32(rowBytes), u32(2835), u32(2835), u32(0), u32(0);
  b.append(static_cast<size_t>(rowBytes), '\x80');
  std::ofstream(path, std::ios::binary) << b;
}

class TextureLookup : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "vantrel-textures-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    const fs::path models = root_ / "models";
    writeBmp(models / "beside.bmp", 2);
    writeBmp(models / "Texture" / "inTexture.bmp", 3);
    writeBmp(root_ / "Texture" / "above.bmp", 4);
    writeBmp(models / "Default_Background_IceMountain.bmp", 5);
    writeBmp(models / "tex" / "a.bmp", 6);
    writeBmp(models / "both.bmp", 7);
    writeBmp(models / "Texture" / "both.bmp", 8);
    std::ofstream(models / "broken.png", std::ios::binary) << "not an image at all";
    ASSERT_EQ(mkfifo((models / "fifo.bmp").c_str(), 0600), 0);
    // a real image followed by zeros, one byte over the size an image may have (sparse)
    writeBmp(models / "huge.bmp", 9);
    fs::resize_file(models / "huge.bmp", s3d::kMaxImageFileBytes + 1);
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }

  static String mqoPath() { return String::FromUTF8((root_ / "models" / "model.mqo").string()); }

  static fs::path root_;
};

fs::path TextureLookup::root_;

struct LookupCase {
  const char* name;
  int32 width;
};

TEST_F(TextureLookup, EachCandidateFindsItsFile) {
  const LookupCase cases[] = {
      {"beside.bmp", 2},
      {"inTexture.bmp", 3},
      {"above.bmp", 4},
      {"Default_BackGround_IceMountain.bmp", 5},  // letter case differs from the file's
      {"tex\\a.bmp", 6},
      {"both.bmp", 7},  // beside the file comes first
      {"missing.bmp", 32},
      {"broken.png", 32},
      {"C:/t/a.png", 32},
      {"", 32},  // names the folder itself
      {"fifo.bmp", 32},  // never waited on
      {"..\\..\\..\\..\\..\\..\\..\\..\\..\\dev\\zero", 32},  // never read until memory runs out
      {"huge.bmp", 32},
  };
  MqoDocument document;
  document.path = mqoPath();
  for (const LookupCase& c : cases) {
    MqoMaterial m;
    m.tex = String::FromUTF8(c.name);
    document.materials.push_back(m);
  }
  document.materials.push_back(MqoMaterial());  // no texture at all

  ConvertedModel model;
  convertDocument(model, document, 1.0, {});
  ASSERT_EQ(model.textures.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_FALSE(model.textures[i].isEmpty());
    EXPECT_EQ(model.textures[i].width(), cases[i].width) << cases[i].name;
    EXPECT_EQ(model.materials[i].texture, String::FromUTF8(cases[i].name));
  }
  const s3d::DynamicTexture& white = model.textures.back();
  ASSERT_EQ(white.width(), 32);
  ASSERT_EQ(white.height(), 32);
  for (const s3d::Color& c : white.resource()->image.pixels()) ASSERT_EQ(c, s3d::Color(255, 255, 255, 255));
}

// the conversion for a PMD file alone opens no image
TEST_F(TextureLookup, SkippedImagesGiveEveryMaterialTheWhiteTexture) {
  MqoDocument document;
  document.path = mqoPath();
  for (const char* name : {"beside.bmp", "fifo.bmp"}) {
    MqoMaterial m;
    m.tex = String::FromUTF8(name);
    document.materials.push_back(m);
  }
  ConvertedModel model;
  convertDocument(model, document, 1.0, {}, ConversionUse::exportOnly);
  ASSERT_EQ(model.textures.size(), 2u);
  for (const s3d::DynamicTexture& texture : model.textures) EXPECT_EQ(texture.width(), 32);
  EXPECT_EQ(model.materials[0].texture, u"beside.bmp");
}

TEST(TextureImagePath, DriveLetterNamesAreTakenAsWritten) {
  EXPECT_EQ(textureImagePath(u"/m/", u"C:/t/a.png"), u"C:/t/a.png");
  EXPECT_EQ(textureImagePath(u"/m/", u"d:\\a.bmp"), u"d:\\a.bmp");
}

TEST(TextureImagePath, WithoutAFolderTheLastCandidateIsRelative) {
  EXPECT_EQ(textureImagePath(u"", u"vantrel-no-such-texture.bmp"), u"Texture/vantrel-no-such-texture.bmp");
  EXPECT_EQ(textureImagePath(u"/vantrel-no-such/models/", u"x.bmp"), u"/vantrel-no-such/Texture/x.bmp");
}

// The model's folder is a native name, where "\\" is a byte (表 is 95 5C); the texture's name
// is a Windows one, where it separates.
TEST(TextureImagePath, TheFolderKeepsItsBackslashBytesTheNameSeparatesAtThem) {
  test::TempDir dir;
  const std::string folder(test::kBackslashByteNames[1].bytes);
  writeBmp(dir.path() / folder / "tex" / "a.bmp", 2);
  const String textureFolder = String::FromNative((dir.path() / folder).string()) + u"/";
  EXPECT_EQ(textureImagePath(textureFolder, u"tex\\a.bmp"), textureFolder + u"/tex/a.bmp");
}

}  // namespace
}  // namespace vantrel
