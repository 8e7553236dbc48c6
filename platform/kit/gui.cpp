/*
 * A GUI's constructor registers its shared panel in the kit's list under a fresh serial, which
 * backend events name it by. Entries are split into rows, and sizes come from the backend's
 * measurement.
 */
#include "platform/kit/gui.h"

#include <algorithm>

#include "platform/kit/kit_state.h"

namespace s3d {

GUICheckBox GUICheckBox::Create(const Array<String>& items, const Array<size_t>& checked, bool enabled) {
  // Checked indices past the end of items are skipped, and a duplicate index sets the same flag
  // again.
  GUICheckBox box{items, Array<bool>(items.size(), false), enabled, false};
  for (size_t i : checked) {
    if (i < items.size()) box.checkedItems[i] = true;
  }
  return box;
}

Array<Array<size_t>> LayoutRows(const GUIPanel& panel) {
  Array<Array<size_t>> rows;
  Array<size_t> row;
  auto endRow = [&] {
    if (!row.empty()) rows.push_back(std::move(row));
    row.clear();
  };
  for (size_t i = 0; i < panel.entries.size(); ++i) {
    const GUIEntry& entry = panel.entries[i];
    // Entries [A, B ending its row, NewLine, C, HorizontalLine, D] give rows {0,1}, {3}, {4}, {5}.
    // A NewLine is in no row, and an empty row never appears.
    if (std::holds_alternative<GUINewLine>(entry.widget)) {
      endRow();
    } else if (std::holds_alternative<GUIHorizontalLine>(entry.widget)) {
      endRow();
      rows.push_back({i});
    } else {
      row.push_back(i);
      if (entry.endsRow) endRow();
    }
  }
  endRow();
  return rows;
}

GUI::GUI() : panel_(std::make_shared<GUIPanel>()) {
  detail::KitState& kit = detail::Kit();
  panel_->serial = kit.nextPanelSerial++;
  kit.panels.push_back(panel_);
}

void GUI::setTitle(const String& title) { panel_->title = title; }

void GUI::add(const String& id, const GUIWidget& widget) { panel_->entries.push_back(GUIEntry{id, widget, false}); }

void GUI::addln(const String& id, const GUIWidget& widget) { panel_->entries.push_back(GUIEntry{id, widget, true}); }

void GUI::show(bool shown) {
  panel_->shown = shown;
  // Showing also activates the panel and hiding deactivates it, so a hidden panel takes no input.
  panel_->active = shown;
}

void GUI::setPos(const Point& pos) { panel_->pos = pos; }

Point KeepTitleBarInside(Point pos, Size panel, int32 titleHeight, Size client) {
  // Each coordinate is clamped to [0, room - extent], upper bound first. With x 700, width 200 and
  // client 800 this gives 600; a panel of width 900 gives 0.
  const auto inside = [](int32 v, int32 extent, int32 room) { return std::max(0, std::min(v, room - extent)); };
  return {inside(pos.x, panel.x, client.x), inside(pos.y, titleHeight, client.y)};
}

void GUI::keepTitleBarInside() {
  Backend* backend = detail::Kit().backend;
  if (!backend) return;
  const Rect rect = getRect();
  panel_->pos = KeepTitleBarInside(panel_->pos, {rect.w, rect.h}, backend->panelTitleHeight(), backend->clientSize());
}

Rect GUI::getRect() const {
  Backend* backend = detail::Kit().backend;
  const Size size = backend ? backend->measurePanel(*panel_) : Size{0, 0};
  return {panel_->pos.x, panel_->pos.y, size.x, size.y};
}

}  // namespace s3d
