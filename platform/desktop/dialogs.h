// Modal dialogs of the desktop backend, shown by zenity.
//
// Supported:
//  [x] open file: name/pattern filters (a Windows "*.*" means every file, ";" separates patterns),
//      title, default folder or file
//  [x] save file: the same, and zenity asks before an existing file is replaced
//  [x] colour: an initial colour; rgb(r,g,b) and rgba(r,g,b,a) answers
//  [x] cancel (exit code 1, no output) gives nothing; so does a missing zenity, after saying on
//      stderr how to install it
//  [x] the frame waits while a dialog is open; whileWaiting keeps the window answering the X server
#pragma once

#include <functional>
#include <string>

#include "platform/kit/dialog.h"

namespace s3d::desktop {

using WaitHook = std::function<void()>;

Optional<String> ZenityOpenFile(const Array<FileFilter>& filters, const String& defaultPath, const String& title,
                                const WaitHook& whileWaiting);
Optional<String> ZenitySaveFile(const Array<FileFilter>& filters, const String& defaultPath, const String& title,
                                const WaitHook& whileWaiting);
Optional<ColorF> ZenityColor(const ColorF& initial, const WaitHook& whileWaiting);

// zenity's arguments, exposed for tests.
Array<std::string> FileDialogArguments(bool save, const Array<FileFilter>& filters, const String& defaultPath,
                                       const String& title);
// "rgb(12,34,56)" or "rgba(12,34,56,0.5)", with or without a line end; empty otherwise.
Optional<ColorF> ParseZenityColor(std::string_view text);

}  // namespace s3d::desktop
