#include "platform/text_reader.h"
