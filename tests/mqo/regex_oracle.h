// A second implementation of the face and material line parsers, built on std::wregex with
// the original expressions, as an oracle for the hand-written scanners.
#pragma once

#include "mqo/document.h"

namespace vantrel::oracle {

MqoFaceValues parseFaceLine(const String& line);
MqoMaterial parseMaterialLine(const String& line);

}  // namespace vantrel::oracle
