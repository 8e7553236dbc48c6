// Modal dialogs: they block the frame until the user closes them; empty when cancelled.
#pragma once

#include "platform/math.h"
#include "platform/string.h"

namespace s3d {

struct FileFilter {
  String name;     // "Model(*.mqo)"
  String pattern;  // "*.mqo"
  friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

Optional<String> OpenFileDialog(const Array<FileFilter>& filters = {}, const String& defaultPath = u"",
                                const String& title = u"");
// The dialog asks before an existing file is replaced.
Optional<String> SaveFileDialog(const Array<FileFilter>& filters = {}, const String& defaultPath = u"",
                                const String& title = u"");
Optional<ColorF> ColorDialog(const ColorF& initial = ColorF(1, 1, 1, 1));

}  // namespace s3d
