/*
 * Builds one FreeType-rendered ImGui font atlas with three face sizes and draws centred,
 * optionally outlined text with it. init must run in the ImGui context before the atlas is used.
 * It loads the primary typeface and merges the fallback into it, and it uses ImGui's built-in font
 * when neither file exists. face picks the nearest of the three sizes, which lineWidth and
 * drawCentered then scale to the requested size.
 */
#include "platform/desktop/fonts.h"

#include <imgui_freetype.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace s3d::desktop {

namespace {

constexpr const char* kPrimaryFont = "/usr/share/fonts/opentype/mplus/Mplus1-Black.otf";
constexpr const char* kFallbackFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr int32 kFaceSizes[3] = {48, 32, 16};

// what real model names and labels hold beyond the Japanese set
constexpr ImWchar kExtraRanges[] = {
    0x0370, 0x03FF,  // Greek
    0x0400, 0x04FF,  // Cyrillic
    0x2000, 0x206F,  // general punctuation
    0x2150, 0x218F,  // number forms: Roman numerals
    0x2190, 0x21FF,  // arrows
    0x2200, 0x22FF,  // mathematical operators
    0x2460, 0x24FF,  // enclosed alphanumerics: circled numbers
    0x2500, 0x26FF,  // box drawing, shapes, symbols
    0x3200, 0x33FF,  // enclosed CJK letters, CJK compatibility
    0,
};

bool fileExists(const char* path) {
  struct stat st {};
  // Only a regular file counts; stat follows symbolic links, so a link to a font file passes.
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

ImU32 multiplied(const Color& a, const Color& b) {
  // Rounded product of two 0..255 values: 255 and 128 give (32640 + 127) / 255 = 128.
  const auto mul = [](uint8 x, uint8 y) { return static_cast<int>((x * y + 127) / 255); };
  return IM_COL32(mul(a.r, b.r), mul(a.g, b.g), mul(a.b, b.b), mul(a.a, b.a));
}

}  // namespace

bool Fonts::init() {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  // the Debian archive is built without IMGUI_ENABLE_FREETYPE: choose the builder here
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;

  ImFontGlyphRangesBuilder builder;
  builder.AddRanges(atlas.GetGlyphRangesJapanese());
  builder.AddRanges(kExtraRanges);
  // ranges_ is a member because ImGui keeps the pointer to the ranges until the atlas is built.
  builder.BuildRanges(&ranges_);

  const bool havePrimary = fileExists(kPrimaryFont);
  const bool haveFallback = fileExists(kFallbackFont);
  if (!havePrimary) {
    std::fprintf(stderr, "vantrel: %s is missing; install it with: apt-get install fonts-mplus\n", kPrimaryFont);
  }
  if (!haveFallback) {
    std::fprintf(stderr, "vantrel: %s is missing; install it with: apt-get install fonts-ipafont-gothic\n",
                 kFallbackFont);
  }
  for (int i = 0; i < 3; ++i) {
    const float size = static_cast<float>(kFaceSizes[i]);
    ImFontConfig config;
    config.OversampleH = 1;
    config.OversampleV = 1;
    ImFont* font = nullptr;
    if (havePrimary) {
      font = atlas.AddFontFromFileTTF(kPrimaryFont, size, &config, ranges_.Data);
    }
    if (haveFallback) {
      ImFontConfig merge;
      // With a primary face the fallback is merged into it, so the two share one ImFont; without
      // one, the fallback becomes the face itself.
      merge.MergeMode = font != nullptr;
      merge.OversampleH = 1;
      merge.OversampleV = 1;
      ImFont* merged = atlas.AddFontFromFileTTF(kFallbackFont, size, &merge, ranges_.Data);
      if (!font) font = merged;
    }
    // Neither file exists: ImGui's built-in font at this size keeps every slot non-null, but init
    // still returns false.
    if (!font) {
      ImFontConfig plain;
      plain.SizePixels = size;
      font = atlas.AddFontDefault(&plain);
    }
    faces_[i] = font;
  }
  if (!atlas.Build()) {
    std::fprintf(stderr, "vantrel: cannot build the font atlas\n");
    return false;
  }
  ImGui::GetIO().FontDefault = panelFont();
  return havePrimary || haveFallback;
}

void Fonts::shutdown() {
  // Afterwards face returns null, so lineWidth gives 0 and drawCentered draws nothing.
  for (ImFont*& f : faces_) f = nullptr;
  ranges_.clear();
}

ImFont* Fonts::face(int32 size) const {
  int best = 0;
  for (int i = 1; i < 3; ++i) {
    // Strict less keeps the earlier, larger size on ties: 24 picks 32, 40 picks 48 and 20 picks
    // 16.
    if (std::abs(kFaceSizes[i] - size) < std::abs(kFaceSizes[best] - size)) best = i;
  }
  return faces_[best];
}

float Fonts::lineWidth(const FontSpec& font, const std::string& utf8Line) const {
  ImFont* f = face(font.size);
  if (!f) return 0.0f;
  return f->CalcTextSizeA(static_cast<float>(font.size), FLT_MAX, 0.0f, utf8Line.data(),
                          utf8Line.data() + utf8Line.size())
      .x;
}

void Fonts::drawCentered(ImDrawList& list, const FontSpec& font, const String& text, double centerX, double top,
                         double lineSpacing, const Color& color) const {
  ImFont* f = face(font.size);
  if (!f || text.empty()) return;
  const float size = static_cast<float>(font.size);
  const bool outlined = font.style == FontStyle::Outline && font.outline.outlineWidth > 0.0;
  // A font without an outline draws its glyphs in white times color, which is color itself.
  const ImU32 inner = multiplied(outlined ? font.outline.innerColor : Color(255, 255, 255, 255), color);
  const ImU32 outline = multiplied(font.outline.outlineColor, color);
  // Offsets within outlineWidth + 0.5 of the centre are stamped: width 1 gives radius 1 and all 8
  // neighbours, and width 2 gives the 5 by 5 square less its 4 corners, 20 stamps. With no outline
  // the radius is 0 and only the skipped centre remains.
  const int32 radius = outlined ? static_cast<int32>(std::ceil(font.outline.outlineWidth)) : 0;
  const double reach = font.outline.outlineWidth + 0.5;

  const std::string utf8 = text.toUTF8();
  size_t begin = 0;
  double y = top;
  // The <= lets a trailing newline give an empty last line, which still advances y, so "a\n" is
  // two lines.
  while (begin <= utf8.size()) {
    size_t end = utf8.find('\n', begin);
    if (end == std::string::npos) end = utf8.size();
    const char* b = utf8.data() + begin;
    const char* e = utf8.data() + end;
    const float width = f->CalcTextSizeA(size, FLT_MAX, 0.0f, b, e).x;
    // Floored so each line starts on a whole pixel.
    const ImVec2 pos(std::floor(static_cast<float>(centerX) - width * 0.5f), std::floor(static_cast<float>(y)));
    // the outline: the glyphs stamped around a disc of the outline's width, under the inner glyphs
    for (int32 dy = -radius; dy <= radius; ++dy) {
      for (int32 dx = -radius; dx <= radius; ++dx) {
        if ((dx == 0 && dy == 0) || dx * dx + dy * dy > reach * reach) continue;
        list.AddText(f, size, ImVec2(pos.x + static_cast<float>(dx), pos.y + static_cast<float>(dy)), outline, b, e);
      }
    }
    list.AddText(f, size, pos, inner, b, e);
    y += size * lineSpacing;
    begin = end + 1;
  }
}

}  // namespace s3d::desktop
