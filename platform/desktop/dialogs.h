// Modal dialogs of the desktop backend, shown by our own dialog program, vantrel-dialog (GTK 3),
// which lies beside the executable.
//
// Supported:
//  [x] open file: name/pattern filters matched against the name's bytes (a Windows "*.*" means
//      every file, ";" separates patterns), title, default folder or file (the working folder
//      when none)
//  [x] save file: the same, and the dialog asks before an existing file is replaced
//  [x] the chosen path comes back as the file system's bytes, Shift-JIS names included
//  [x] colour: starts on the colour given; answers rgb(r,g,b)
//  [x] the dialog is transient for and modal to the window under X11 (kept above it)
//  [x] cancel gives nothing; a program that is missing, cannot start, cannot reach the display
//      or ends without an answer gives nothing and a DialogFailure
//  [x] the frame waits while a dialog is open; whileWaiting keeps the window answering the X server
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/desktop/process.h"
#include "platform/kit/dialog.h"

namespace s3d::desktop {

using WaitHook = std::function<void()>;

inline constexpr const char* kDialogProgram = "vantrel-dialog";

// What one run of the dialog program gave: an answer, or a failure, or neither (cancelled).
struct DialogRun {
  Optional<std::string> answer;
  Optional<DialogFailure> failure;
};

// vantrel-dialog beside the running executable.
std::string DialogProgramPath();

// The program's arguments; parentWindow 0 when there is no X11 window.
Array<std::string> FileDialogArguments(const std::string& program, bool save, const Array<FileFilter>& filters,
                                       const String& defaultPath, const String& title, uint64 parentWindow);
Array<std::string> ColorDialogArguments(const std::string& program, const ColorF& initial, uint64 parentWindow);

// Runs the program given by args and reads its answer.
DialogRun RunDialog(const Array<std::string>& args, const WaitHook& whileWaiting);
// The outcome of a finished run of program.
DialogRun InterpretDialogRun(const std::string& program, const ProcessResult& result);
// The bytes before the NUL that ends an answer; empty when no NUL ends it (cut off).
Optional<std::string> ReadDialogAnswer(std::string_view output);
// "rgb(12,34,56)" or "rgba(12,34,56,0.5)", with or without a line end; empty otherwise.
Optional<ColorF> ParseDialogColor(std::string_view text);

}  // namespace s3d::desktop
