// The Scene and Object chunks, and skipping blocks no reader reads: each called after its
// opening line, reading up to the line that closes it.
#pragma once

#include <string_view>

#include "mqo/document.h"
#include "platform/text_reader.h"

namespace vantrel {

// Where a chunk's or block's reading stopped: at its closing line, or at the end of the input
// inside it.
enum class BlockEnd { closed, endOfInput };

// After the Scene line.
BlockEnd readSceneChunk(MqoDocument& document, s3d::TextReader reader);
// Why an Object chunk's reading stopped.
enum class ObjectChunkEnd { closed, endOfInput, binaryVertices };
// After the Object line; a block whose line count differs from its opening count is added to
// counts (under the object's name).
ObjectChunkEnd readObjectChunk(MqoObject& object, s3d::TextReader reader, BlockCountMismatches& counts);
// After a block's opening line.
BlockEnd skipBlock(s3d::TextReader reader);
// skipBlock after openingLine, unless that line already closes its block ("Blob {}"):
// then nothing more is skipped.
BlockEnd skipBlockOpenedBy(std::u16string_view openingLine, s3d::TextReader reader);

}  // namespace vantrel
