// Texture names the PMD file cannot carry as a PMD reader needs them are reported, once per name.
#include "pmd/texture_names.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

PmdData withTextures(const Array<String>& names) {
  PmdData pmd;
  for (const String& name : names) {
    PmdMaterial material;
    material.texture = name;
    pmd.materials.push_back(material);
  }
  return pmd;
}

TEST(TextureNameWarnings, NamesThatFitBesideThePmdSayNothing) {
  // 19 bytes is the most the field holds; an empty name is no texture
  EXPECT_TRUE(textureNameWarnings(withTextures({u"", u"短い.bmp", u"nineteen_bytes__.bm"})).empty());
}

TEST(TextureNameWarnings, CutNamesShowWhatIsWrittenNeverHalfACharacter) {
  // 12 double-byte characters: the 19 bytes of the field end after the ninth
  const auto warnings = textureNameWarnings(withTextures({u"長いテクスチャの名前です.bmp", u"長いテクスチャの名前です.bmp"}));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].english,
            u"texture names cut to fit the PMD's 20-byte field: 1 (first: \"長いテクスチャの名前です.bmp\" becomes "
            u"\"長いテクスチャの名\")");
  EXPECT_EQ(warnings[0].japanese,
            u"テクスチャ名 1 個がPMDの20バイトに収まらず切り詰められました\n最初: \"長いテクスチャの名前です.bmp\" → "
            u"\"長いテクスチャの名\"");
}

TEST(TextureNameWarnings, FoldersAbsolutePathsAndDriveLetters) {
  const auto warnings = textureNameWarnings(withTextures({u"a.bmp", u"tex/b.bmp", u"\\c.bmp", u"D:d.bmp", u"tex/b.bmp"}));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].english.toUTF8().find(": 3 (first: \"tex/b.bmp\")"), std::string::npos) << warnings[0].english.toUTF8();
  EXPECT_EQ(warnings[0].japanese.split(u'\n').size(), 2u);
}

TEST(TextureNameWarnings, PopupsQuoteLongNamesShortened) {
  const String name = u"a_texture_name_far_too_long_for_one_line_of_a_popup.bmp";
  const auto warnings = textureNameWarnings(withTextures({u"textures/" + name}));
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[1].english.toUTF8().find(name.toUTF8()), std::string::npos);  // the command says it whole
  EXPECT_NE(warnings[1].japanese.toUTF8().find("\"textures/a_texture_name_far_too_…\""), std::string::npos)
      << warnings[1].japanese.toUTF8();
}

}  // namespace
}  // namespace vantrel
