// GUI panels: a retained model of titled panels holding rows of widgets, looked up by id
// and kind. The kit applies the backend's interactions once per frame inside System::Update,
// so every state read during the frame (pushed, checked, hasChanged, ...) is that of this
// frame's GUI update.
#pragma once

#include <cmath>
#include <memory>
#include <variant>

#include "platform/kit/shape2d.h"
#include "platform/string.h"

namespace s3d {

struct GUIText {
  String text;
  static GUIText Create(const String& text) { return {text}; }
};

struct GUIButton {
  String label;
  bool enabled = true;   // a disabled button is drawn greyed and never reports a push
  bool pushed = false;   // this frame: released over the button after a press on it
  static GUIButton Create(const String& label, bool enabled = true) { return {label, enabled, false}; }
};

struct GUISlider {
  double min = 0.0, max = 1.0, value = 0.0;
  bool enabled = true;
  bool hasChanged = false;  // this frame
  int32 valueInt() const { return static_cast<int32>(std::lround(value)); }
  static GUISlider Create(double min, double max, double initial, bool enabled = true) {
    return {min, max, initial, enabled, false};
  }
};

struct GUICheckBox {
  Array<String> items;
  Array<bool> checkedItems;  // one per item
  bool enabled = true;
  bool hasChanged = false;   // this frame
  bool checked(size_t item) const { return item < checkedItems.size() && checkedItems[item]; }
  static GUICheckBox Create(const Array<String>& items, const Array<size_t>& checked = {},
                            bool enabled = true);
};

struct GUIRadioButton {
  Array<String> items;
  Optional<uint32> checkedItem;
  bool enabled = true;
  bool hasChanged = false;  // this frame
  static GUIRadioButton Create(const Array<String>& items, Optional<uint32> checkedItem = none,
                               bool enabled = true) {
    return {items, checkedItem, enabled, false};
  }
};

struct GUIHorizontalLine {
  int32 thickness = 1;
  static GUIHorizontalLine Create(int32 thickness = 1) { return {thickness}; }
};

struct GUINewLine {
  static GUINewLine Create() { return {}; }
};

using GUIWidget =
    std::variant<GUIText, GUIButton, GUISlider, GUICheckBox, GUIRadioButton, GUIHorizontalLine, GUINewLine>;

struct GUIEntry {
  String id;  // "" for unnamed widgets
  GUIWidget widget;
  bool endsRow = false;  // added with addln
};

// The retained model of one panel; backends read it, only the kit changes it.
struct GUIPanel {
  uint32 serial = 0;  // unique per panel for the run; events name panels by it
  String title;
  Array<GUIEntry> entries;
  bool shown = true;
  bool active = true;  // only a shown, active panel reports interactions
  Point pos{0, 0};     // top-left corner in client pixels
  bool dragged = false;  // the user has moved it by its title bar
  GUIEntry fallback;   // what a lookup of a missing id returns, reset on every lookup
};

// Where a panel of that size at pos goes so that its title bar (the panel's width, titleHeight
// high) lies inside the client area: moved in only as far as needed, against the left and top
// edges when the area is too small for it. A panel the user drags is kept so.
Point KeepTitleBarInside(Point pos, Size panel, int32 titleHeight, Size client);

// Rows of entry indices, the same for every backend: a row ends after an entry added with
// addln and at a GUINewLine (which is part of no row); a GUIHorizontalLine stands on a row
// of its own. Empty rows are dropped.
Array<Array<size_t>> LayoutRows(const GUIPanel& panel);

// Shared handle to a panel, registered with the kit for its whole life.
class GUI {
 public:
  GUI();

  void setTitle(const String& title);
  // Appends to the current row.
  void add(const GUIWidget& widget) { add(u"", widget); }
  void add(const String& id, const GUIWidget& widget);
  // Appends to the current row and ends it.
  void addln(const GUIWidget& widget) { addln(u"", widget); }
  void addln(const String& id, const GUIWidget& widget);

  // Sets both the shown and the active flag.
  void show(bool shown = true);
  // Clears both.
  void hide() { show(false); }
  void setPos(const Point& pos);
  void setPos(int32 x, int32 y) { setPos(Point{x, y}); }
  // The position and the laid-out size, as the backend measures it.
  Rect getRect() const;
  // Moves the panel in only as far as its title bar needs to lie inside the window.
  void keepTitleBarInside();

  // The first widget with that id and kind; a scratch default one when there is none.
  GUIText& text(const String& id) { return find<GUIText>(id); }
  GUIButton& button(const String& id) { return find<GUIButton>(id); }
  GUISlider& slider(const String& id) { return find<GUISlider>(id); }
  GUICheckBox& checkBox(const String& id) { return find<GUICheckBox>(id); }
  GUIRadioButton& radioButton(const String& id) { return find<GUIRadioButton>(id); }

  const std::shared_ptr<GUIPanel>& panel() const { return panel_; }

 private:
  template <class T>
  T& find(const String& id) {
    for (GUIEntry& entry : panel_->entries) {
      if (entry.id == id) {
        if (T* w = std::get_if<T>(&entry.widget)) return *w;
      }
    }
    panel_->fallback.widget = T{};
    return std::get<T>(panel_->fallback.widget);
  }

  std::shared_ptr<GUIPanel> panel_;
};

}  // namespace s3d
