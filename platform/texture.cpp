#include "platform/texture.h"
