// Fonts of the desktop backend: one Dear ImGui atlas built with FreeType, and outlined text.
//
// Supported:
//  [x] the M+ 1 typeface's black weight, with IPA Gothic merged in for what it lacks (half-width
//      katakana, circled numbers, Roman numerals, U+FF5E ...); every typeface name maps to it
//  [x] Japanese glyph ranges plus number forms, enclosed alphanumerics, enclosed CJK and CJK
//      compatibility, general punctuation, arrows, shapes, Greek and Cyrillic
//  [x] faces of 48, 32 and 16 pixels ("Large", "Medium", "Small"); the panels use the 16 pixel face;
//      other sizes scale the nearest face
//  [x] text drawn horizontally centred, line by line, with the outline style of the font
#pragma once

#include <imgui.h>

#include <string>

#include "platform/kit/font.h"

namespace s3d::desktop {

class Fonts {
 public:
  static constexpr int32 kPanelSize = 16;

  // Adds the faces to the current ImGui context's atlas; false when the font files are missing.
  bool init();
  void shutdown();

  ImFont* panelFont() const { return face(kPanelSize); }
  // The face nearest to size.
  ImFont* face(int32 size) const;

  // Width in pixels of one line of UTF-8 text at the font's size.
  float lineWidth(const FontSpec& font, const std::string& utf8Line) const;
  // Queues text horizontally centred on centerX with its top at y: the outline (for an outline
  // font) in the outline colour, then the glyphs in the inner colour, each multiplied by color.
  void drawCentered(ImDrawList& list, const FontSpec& font, const String& text, double centerX, double top,
                    double lineSpacing, const Color& color) const;

 private:
  ImFont* faces_[3] = {};
  ImVector<ImWchar> ranges_;
};

}  // namespace s3d::desktop
