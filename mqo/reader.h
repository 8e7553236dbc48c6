// Reading a Metasequoia text document into an MqoDocument.
#pragma once

#include "mqo/document.h"
#include "platform/text_reader.h"

namespace vantrel {

// True when the header matched and the reading came to an end (Eof, end of input, or a stop line).
bool readMqoDocument(MqoDocument& document, s3d::TextReader reader);

}  // namespace vantrel
