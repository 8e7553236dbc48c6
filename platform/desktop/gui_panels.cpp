/*
 * Lays out GUIPanels as fixed-size Dear ImGui windows, draws their widgets and reports what the
 * user did as GUIEvents. LayoutPanel turns a panel's rows into boxes from PanelMetrics and the
 * font's text widths. measure and build both use it, so the size reported to the application is
 * the size drawn. build runs once per ImGui frame after init has given a font; placed_ remembers
 * the last position set or reported for each panel serial, which tells an application move apart
 * from a user's drag.
 */
#include "platform/desktop/gui_panels.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace s3d::desktop {

namespace {

float textWidth(ImFont& font, float size, const String& text) {
  const std::string utf8 = text.toUTF8();
  return std::ceil(font.CalcTextSizeA(size, FLT_MAX, 0.0f, utf8.data(), utf8.data() + utf8.size()).x);
}

float itemsHeight(size_t count, const PanelMetrics& m) {
  if (count == 0) return 0;
  // n items of frameHeight with n - 1 gaps: 3 items with frameHeight 22 and itemSpacingY 4 take 66
  // + 8 = 74.
  return static_cast<float>(count) * m.frameHeight() + static_cast<float>(count - 1) * m.itemSpacingY;
}

float itemsWidth(ImFont& font, const Array<String>& items, const PanelMetrics& m) {
  float w = 0;
  for (const String& item : items) {
    // Each item is a square mark frameHeight wide, the inner spacing, then its label; the widest
    // item sets the width, and no items give 0.
    w = std::max(w, m.frameHeight() + m.innerSpacing + textWidth(font, m.fontSize, item));
  }
  return w;
}

struct Extent {
  float w = 0, h = 0;
};

Extent extentOf(const GUIEntry& entry, ImFont& font, const PanelMetrics& m) {
  struct Visitor {
    ImFont& font;
    const PanelMetrics& m;
    bool named;
    Extent operator()(const GUIText& t) const {
      // a named text is one the program rewrites (frame rate, counter): room for a few digits, so
      // the panel keeps the size it was placed with
      const float w = textWidth(font, m.fontSize, t.text);
      return {named ? std::max(w, m.namedTextWidth) : w, m.frameHeight()};
    }
    Extent operator()(const GUIButton& b) const {
      return {textWidth(font, m.fontSize, b.label) + 2 * m.framePadX, m.frameHeight()};
    }
    Extent operator()(const GUISlider&) const { return {m.sliderWidth, m.frameHeight()}; }
    Extent operator()(const GUICheckBox& c) const {
      return {itemsWidth(font, c.items, m), itemsHeight(c.items.size(), m)};
    }
    Extent operator()(const GUIRadioButton& r) const {
      return {itemsWidth(font, r.items, m), itemsHeight(r.items.size(), m)};
    }
    Extent operator()(const GUIHorizontalLine& l) const {
      // Width 0 here, because LayoutPanel stretches lines once the panel width is known; a
      // thickness below 1 still takes one pixel.
      return {0, static_cast<float>(std::max(l.thickness, 1))};
    }
    Extent operator()(const GUINewLine&) const { return {}; }
  };
  // An entry with an id counts as named.
  return std::visit(Visitor{font, m, !entry.id.empty()}, entry.widget);
}

ImVec2 toImVec(float x, float y) { return ImVec2(x, y); }

}  // namespace

PanelLayout LayoutPanel(const GUIPanel& panel, ImFont& font, const PanelMetrics& m) {
  PanelLayout layout;
  // Content starts below the title bar and the window padding.
  float y = m.titleHeight() + m.padding;
  float contentWidth = 0;
  const Array<Array<size_t>> rows = LayoutRows(panel);
  Array<size_t> lineBoxes;  // horizontal lines stretch to the final content width
  for (size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) y += m.spacingY;
    float x = m.padding;
    float rowHeight = 0;
    for (size_t k = 0; k < rows[r].size(); ++k) {
      const size_t entry = rows[r][k];
      const Extent e = extentOf(panel.entries[entry], font, m);
      // A row's x advances by each width plus spacingX between entries: widths 40 and 60 with
      // padding 8 and spacingX 8 end at 116, a content width of 108. The row is as tall as its
      // tallest box.
      if (k > 0) x += m.spacingX;
      if (std::holds_alternative<GUIHorizontalLine>(panel.entries[entry].widget)) lineBoxes.push_back(layout.boxes.size());
      layout.boxes.push_back({entry, x, y, e.w, e.h});
      x += e.w;
      rowHeight = std::max(rowHeight, e.h);
    }
    contentWidth = std::max(contentWidth, x - m.padding);
    y += rowHeight;
  }
  const float titleWidth = textWidth(font, m.fontSize, panel.title) + 2 * m.framePadX;
  // The title can make the panel wider than its content; both sizes are whole pixels, so measure's
  // cast to int32 loses nothing.
  layout.width = std::ceil(std::max(contentWidth + 2 * m.padding, titleWidth));
  layout.height = std::ceil(y + m.padding);
  // Lines span the whole inner width, including any extra width the title gave.
  for (const size_t i : lineBoxes) layout.boxes[i].w = layout.width - 2 * m.padding;
  return layout;
}

void GuiPanels::init(ImFont* font) {
  font_ = font;
  const char* debug = std::getenv("VANTREL_DEBUG_LAYOUT");
  // Set, non-empty and not "0" turns it on.
  debugLayout_ = debug && *debug && std::string(debug) != "0";
}

void GuiPanels::applyStyle(ImGuiStyle& style) const {
  style.WindowPadding = toImVec(metrics_.padding, metrics_.padding);
  style.FramePadding = toImVec(metrics_.framePadX, metrics_.framePadY);
  style.ItemSpacing = toImVec(metrics_.spacingX, metrics_.spacingY);
  // ImGui's own padding and spacing must match the metrics LayoutPanel used, so widgets drawn by
  // ImGui fill their boxes.
  style.ItemInnerSpacing = toImVec(metrics_.innerSpacing, metrics_.itemSpacingY);
  style.WindowBorderSize = 1.0f;
  style.WindowRounding = 4.0f;
  style.FrameRounding = 3.0f;
  // A 1 by 1 minimum keeps ImGui from enlarging a small panel past its computed size.
  style.WindowMinSize = ImVec2(1, 1);
  style.WindowTitleAlign = ImVec2(0.0f, 0.5f);
}

Size GuiPanels::measure(const GUIPanel& panel) const {
  // Without a font from init there is nothing to measure, and the size is 0 by 0.
  if (!font_) return {};
  const PanelLayout layout = LayoutPanel(panel, *font_, metrics_);
  return {static_cast<int32>(layout.width), static_cast<int32>(layout.height)};
}

Array<GUIEvent> GuiPanels::build(const GUIPanels& panels) {
  Array<GUIEvent> events;
  if (!font_) return events;
  ImGui::PushFont(font_);
  for (const auto& handle : panels) {
    const GUIPanel& panel = *handle;
    if (!panel.shown) continue;
    const PanelLayout layout = LayoutPanel(panel, *font_, metrics_);
    const ImVec2 modelPos(static_cast<float>(panel.pos.x), static_cast<float>(panel.pos.y));
    // After "###" only the suffix forms the ImGui id, so a retitled panel keeps its window and
    // position.
    const std::string name = panel.title.toUTF8() + "###panel" + std::to_string(panel.serial);
    // the application moved it (or it is new): put it there; otherwise ImGui may be dragging it
    const auto placed = placed_.find(panel.serial);
    // A first sight, or a pos that differs from the last one set or reported, is an application
    // move and wins over the window's own position.
    if (placed == placed_.end() || placed->second != panel.pos) {
      ImGui::SetNextWindowPos(modelPos, ImGuiCond_Always);
      placed_[panel.serial] = panel.pos;
    } else if (const ImGuiWindow* window = ImGui::FindWindowByName(name.c_str())) {
      // dragged past an edge: drawn where the kit will keep it, with no frame of it outside
      const Point at{static_cast<int32>(std::lround(window->Pos.x)), static_cast<int32>(std::lround(window->Pos.y))};
      const Size display{static_cast<int32>(ImGui::GetIO().DisplaySize.x), static_cast<int32>(ImGui::GetIO().DisplaySize.y)};
      // Otherwise the window stays where ImGui has it and is only pulled back when
      // KeepTitleBarInside moves it, so a drag is not undone each frame.
      const Point inside = KeepTitleBarInside(
          at, {static_cast<int32>(layout.width), static_cast<int32>(layout.height)}, titleHeight(), display);
      if (inside != at) ImGui::SetNextWindowPos(ImVec2(static_cast<float>(inside.x), static_cast<float>(inside.y)), ImGuiCond_Always);
    }
    // The size is forced each frame so ImGui never changes it.
    ImGui::SetNextWindowSize(ImVec2(layout.width, layout.height), ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   ImGuiWindowFlags_NoFocusOnAppearing;
    // End is called whether or not Begin returned true, as ImGui requires.
    if (ImGui::Begin(name.c_str(), nullptr, flags)) {
      const ImVec2 origin = ImGui::GetWindowPos();
      if (!panel.active) ImGui::BeginDisabled(true);
      for (const WidgetBox& box : layout.boxes) {
        // The entry index as id keeps equal labels in different entries apart.
        ImGui::PushID(static_cast<int>(box.entry));
        drawWidget(panel, panel.entries[box.entry], box, origin, events);
        ImGui::PopID();
      }
      if (!panel.active) ImGui::EndDisabled();
      const Point now{static_cast<int32>(std::lround(origin.x)), static_cast<int32>(std::lround(origin.y))};
      // A move is reported with rounded coordinates and recorded in placed_. The application must
      // adopt it as panel.pos before the next build, or that build sees pos differ from placed_
      // and puts the window back.
      if (now != panel.pos) {
        GUIEvent moved;
        moved.panel = panel.serial;
        moved.type = GUIEventType::PanelMoved;
        moved.pos = now;
        events.push_back(moved);
        placed_[panel.serial] = now;
      }
    }
    ImGui::End();
  }
  ImGui::PopFont();
  if (debugLayout_) printLayoutIfChanged(panels);
  return events;
}

void GuiPanels::drawWidget(const GUIPanel& panel, const GUIEntry& entry, const WidgetBox& box, ImVec2 origin,
                           Array<GUIEvent>& events) {
  const ImVec2 at(origin.x + box.x, origin.y + box.y);
  const auto event = [&](GUIEventType type, uint32 item = 0, double value = 0.0) {
    GUIEvent e;
    e.panel = panel.serial;
    // The entry index comes from the pointer's offset into panel.entries, so entry must be an
    // element of that array.
    e.entry = static_cast<uint32>(&entry - panel.entries.data());
    e.type = type;
    e.item = item;
    e.value = value;
    events.push_back(e);
  };
  const float itemStep = metrics_.frameHeight() + metrics_.itemSpacingY;

  if (const auto* text = std::get_if<GUIText>(&entry.widget)) {
    // Text is moved down by framePadY to line up with the labels of framed widgets in the same
    // row.
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + metrics_.framePadY));
    ImGui::TextUnformatted(text->text.toUTF8().c_str());
  } else if (const auto* button = std::get_if<GUIButton>(&entry.widget)) {
    ImGui::SetCursorScreenPos(at);
    ImGui::BeginDisabled(!button->enabled);
    if (ImGui::Button(button->label.toUTF8().c_str(), ImVec2(box.w, box.h))) event(GUIEventType::ButtonPushed);
    ImGui::EndDisabled();
  } else if (const auto* slider = std::get_if<GUISlider>(&entry.widget)) {
    ImGui::SetCursorScreenPos(at);
    ImGui::BeginDisabled(!slider->enabled);
    // The slider edits a copy: the event carries the new value and the panel itself is not changed
    // here. The empty format hides the value text.
    double value = slider->value;
    ImGui::SetNextItemWidth(box.w);
    if (ImGui::SliderScalar("##slider", ImGuiDataType_Double, &value, &slider->min, &slider->max, "")) {
      event(GUIEventType::SliderMoved, 0, value);
    }
    ImGui::EndDisabled();
  } else if (const auto* check = std::get_if<GUICheckBox>(&entry.widget)) {
    ImGui::BeginDisabled(!check->enabled);
    for (size_t i = 0; i < check->items.size(); ++i) {
      // Items stack one itemStep apart, matching itemsHeight.
      ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + static_cast<float>(i) * itemStep));
      bool checked = check->checked(i);
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::Checkbox(check->items[i].toUTF8().c_str(), &checked)) {
        // The event names the item only and carries no value.
        event(GUIEventType::CheckBoxToggled, static_cast<uint32>(i));
      }
      ImGui::PopID();
    }
    ImGui::EndDisabled();
  } else if (const auto* radio = std::get_if<GUIRadioButton>(&entry.widget)) {
    ImGui::BeginDisabled(!radio->enabled);
    for (size_t i = 0; i < radio->items.size(); ++i) {
      ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + static_cast<float>(i) * itemStep));
      const bool selected = radio->checkedItem && *radio->checkedItem == i;
      ImGui::PushID(static_cast<int>(i));
      // Clicking the item that is already selected gives no event.
      if (ImGui::RadioButton(radio->items[i].toUTF8().c_str(), selected) && !selected) {
        event(GUIEventType::RadioPicked, static_cast<uint32>(i));
      }
      ImGui::PopID();
    }
    ImGui::EndDisabled();
  } else if (const auto* line = std::get_if<GUIHorizontalLine>(&entry.widget)) {
    // The line's centre is put on a half pixel, where a 1 pixel line covers exactly one row of
    // pixels.
    const float y = std::floor(at.y + box.h * 0.5f) + 0.5f;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x, y), ImVec2(at.x + box.w, y), ImGui::GetColorU32(ImGuiCol_Separator),
                                        static_cast<float>(std::max(line->thickness, 1)));
  }
}

void GuiPanels::printLayoutIfChanged(const GUIPanels& panels) {
  std::string out;
  char line[512];
  for (const auto& handle : panels) {
    const GUIPanel& panel = *handle;
    if (!panel.shown) continue;
    // font_ is set here, since build returns before this when it is not.
    const PanelLayout layout = LayoutPanel(panel, *font_, metrics_);
    std::snprintf(line, sizeof line, "layout panel %u %d %d %d %d %s\n", panel.serial, panel.pos.x, panel.pos.y,
                  static_cast<int>(layout.width), static_cast<int>(layout.height), panel.title.toUTF8().c_str());
    out += line;
    for (const WidgetBox& box : layout.boxes) {
      const GUIEntry& entry = panel.entries[box.entry];
      if (entry.id.empty()) continue;
      // Only widgets with an id are listed, at screen positions made from the panel's pos plus
      // their box offset.
      std::snprintf(line, sizeof line, "layout widget %u %s %d %d %d %d\n", panel.serial, entry.id.toUTF8().c_str(),
                    panel.pos.x + static_cast<int>(box.x), panel.pos.y + static_cast<int>(box.y),
                    static_cast<int>(box.w), static_cast<int>(box.h));
      out += line;
    }
  }
  // Printed only when some line differs from the last print, so a steady layout prints once.
  if (out == lastLayout_) return;
  lastLayout_ = out;
  std::fprintf(stderr, "layout begin\n%slayout end\n", out.c_str());
  // Flushed at once so a reader of stderr gets the block without waiting for more output.
  std::fflush(stderr);
}

}  // namespace s3d::desktop
