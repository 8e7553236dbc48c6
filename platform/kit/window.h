// The window: title, style, client size, dropped files and background colour.
#pragma once

#include "platform/kit/shape2d.h"
#include "platform/string.h"

namespace s3d {

enum class WindowType : uint8 { NonFrame = 0, Frame = 1, Sizeable = 7 };

void SetWindowTitle(const String& title);
// Sizeable: a resizable frame; the window is re-centred on the screen.
void SetWindowStyle(WindowType type);
// Sets the client size and keeps the window's top-left corner.
bool ResizeWindow(int32 width, int32 height);
// The smallest client size the user can resize the window to (told to the window manager).
void SetWindowMinimumSize(int32 width, int32 height);
int32 WindowWidth();
int32 WindowHeight();
// x 0, y 0, the client width and height.
Rect WindowClientRect();

// Files dropped on the window are queued only while this is on (off at start).
void AcceptDroppedFiles(bool accept);
bool HasDroppedFiles();
// Every waiting path in the order dropped; the queue is emptied.
Array<String> TakeDroppedFilePaths();

void SetBackgroundColor(const Color& color);
void SetBackgroundColor(const ColorF& color);
Color GetBackgroundColor();

}  // namespace s3d
