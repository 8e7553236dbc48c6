/*
 * Answers key, cursor and wheel queries from the input that the last System::Update stored in the
 * kit state.
 */
#include "platform/kit/input.h"

#include "platform/kit/kit_state.h"

namespace s3d {

bool Key::pressed() const { return detail::Kit().input.keyDown[code]; }
bool Key::clicked() const { return detail::Kit().input.keyWentDown[code]; }

Point CursorPos() { return detail::Kit().input.cursor; }
int32 MouseWheel() { return detail::Kit().input.wheel; }

}  // namespace s3d
