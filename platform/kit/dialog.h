// Modal dialogs: they block the frame until the user closes them; empty when cancelled, and
// empty too when no dialog could be shown, which is then one of the failures below.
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

enum class DialogFailureKind : uint8 {
  NotInstalled,  // the dialog program is missing
  CannotStart,   // it is there and does not start
  NoDisplay,     // it started and cannot reach the display
  Ended,         // it ended without an answer (killed, crashed)
};

// A dialog that could not be shown; a cancel is not one.
struct DialogFailure {
  DialogFailureKind kind = DialogFailureKind::CannotStart;
  String reason;  // English, for the terminal: "vantrel-dialog was ended by signal 9", ...
};

// Dialogs that could not be shown since the last call, oldest first.
Array<DialogFailure> TakeDialogFailures();

}  // namespace s3d
