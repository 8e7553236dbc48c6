/*
 * Each dialog call goes to the kit's current backend; without a backend it returns empty, the same
 * answer as a cancel.
 */
#include "platform/kit/dialog.h"

#include "platform/kit/kit_state.h"

namespace s3d {

Optional<String> OpenFileDialog(const Array<FileFilter>& filters, const String& defaultPath, const String& title) {
  Backend* b = detail::Kit().backend;
  return b ? b->openFileDialog(filters, defaultPath, title) : none;
}

Optional<String> SaveFileDialog(const Array<FileFilter>& filters, const String& defaultPath, const String& title) {
  Backend* b = detail::Kit().backend;
  return b ? b->saveFileDialog(filters, defaultPath, title) : none;
}

Optional<ColorF> ColorDialog(const ColorF& initial) {
  Backend* b = detail::Kit().backend;
  return b ? b->colorDialog(initial) : none;
}

// Without a backend no dialog was ever tried, so there is no failure to report.
Array<DialogFailure> TakeDialogFailures() {
  Backend* b = detail::Kit().backend;
  return b ? b->takeDialogFailures() : Array<DialogFailure>{};
}

}  // namespace s3d
