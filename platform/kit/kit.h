// Everything the application calls of the kit.
#pragma once

#include "platform/kit/dialog.h"
#include "platform/kit/effect.h"
#include "platform/kit/font.h"
#include "platform/kit/graphics3d.h"
#include "platform/kit/gui.h"
#include "platform/kit/input.h"
#include "platform/kit/shape2d.h"
#include "platform/kit/system.h"
#include "platform/kit/window.h"
