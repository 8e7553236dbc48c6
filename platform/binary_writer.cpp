#include "platform/binary_writer.h"
