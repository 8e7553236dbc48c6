#include "platform/mesh.h"
