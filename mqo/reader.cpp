// The document loop, the Thumbnail, Material and MaterialEx2 chunks, and the final merge.
#include "mqo/reader.h"

#include <new>

#include "mqo/chunk_readers.h"
#include "mqo/line_parsers.h"
#include "platform/encoding.h"
#include "platform/parse.h"

namespace vantrel {
namespace {

// The text between the first two double quotes, or nothing without a pair.
Optional<TextView> firstQuoted(TextView line) {
  const std::size_t open = line.find(u'"');
  if (open == TextView::npos) return s3d::none;
  const std::size_t close = line.find(u'"', open + 1);
  if (close == TextView::npos) return s3d::none;
  return line.substr(open + 1, close - open - 1);
}

// Lines up to the first holding "}"; an unfinished thumbnail is dropped. True when the input ended.
bool readThumbnailChunk(MqoDocument& document, s3d::TextReader& reader, TextView& line) {
  MqoThumbnail thumbnail;
  while (reader.readLine(line)) {
    if (holds(line, u'}')) {
      document.thumbnail = std::move(thumbnail);
      return false;
    }
    thumbnail.lines.push_back(String(line));
  }
  return true;
}

// One material per line up to a line with "}" outside quotes: texture paths and names
// may hold braces. True when the input ended.
bool readMaterialChunk(MqoDocument& document, s3d::TextReader& reader, TextView& line) {
  while (reader.readLine(line)) {
    const TextView trimmed = trimView(line);
    if (holdsOutsideQuotes(trimmed, u'}')) return false;
    document.materials.push_back(parseMaterialTrimmed(trimmed));
  }
  return true;
}

// "Toon a b" / "Edge a b" lines up to a line beginning with "}". True when the input ended.
bool readShaderParamBlock(MqoMaterialEx& entry, s3d::TextReader& reader, TextView& line) {
  while (reader.readLine(line)) {
    const TextView trimmed = trimView(line);
    if (beginsWith(trimmed, u"}")) return false;
    const bool toon = beginsWith(trimmed, u"Toon");
    if (!toon && !beginsWith(trimmed, u"Edge")) continue;
    const TextView third = blankToken(trimmed, 2);
    if (!third.empty()) (toon ? entry.toon : entry.edge) = s3d::ParseInt(third);
  }
  return true;
}

// The lines of one "material" entry up to its closing line. True when the input ended.
bool readMaterialExEntry(MqoMaterialEx& entry, s3d::TextReader& reader, TextView& line) {
  while (reader.readLine(line)) {
    const TextView trimmed = trimView(line);
    if (beginsWith(trimmed, u"}")) return false;
    if (beginsWith(trimmed, u"shadertype") || beginsWith(trimmed, u"shadername")) {
      const Optional<TextView> quoted = firstQuoted(trimmed);
      if (quoted) (beginsWith(trimmed, u"shadertype") ? entry.shaderType : entry.shaderName) = String(*quoted);
    } else if (beginsWith(trimmed, u"shaderparam")) {
      if (readShaderParamBlock(entry, reader, line)) return true;
    } else if (beginsWith(trimmed, u"shadermappingparam")) {
      if (skipBlockOpenedBy(line, reader) == BlockEnd::endOfInput) return true;
    }
  }
  return true;
}

void mergeMaterialExs(MqoDocument& document) {
  const std::size_t count = document.materials.size();
  for (const MqoMaterialEx& ex : document.materialExs) {
    if (ex.index >= 0 && static_cast<std::size_t>(ex.index) < count) document.materials[ex.index].ex = ex;
  }
}

// After the MaterialEx2 line; true when the input ended inside the chunk.
bool readMaterialExChunk(MqoDocument& document, s3d::TextReader reader) {
  TextView line;
  while (reader.readLine(line)) {
    const TextView trimmed = trimView(line);
    if (beginsWith(trimmed, u"}")) return false;
    if (!beginsWith(trimmed, u"material")) continue;
    BlankTokens tokens(trimmed);
    TextView first;
    TextView second;
    if (!tokens.next(first) || !tokens.next(second)) continue;
    MqoMaterialEx entry;
    entry.index = s3d::ParseInt(second);
    const bool ended = readMaterialExEntry(entry, reader, line);
    document.materialExs.push_back(std::move(entry));
    if (ended) return true;
  }
  return true;
}

// The top-level lines after the format line; true when the reading must end here.
bool readTopLevelLine(MqoDocument& document, s3d::TextReader& reader, TextView& line) {
  const TextView l = line;
  if (beginsWith(l, u"Thumbnail")) return readThumbnailChunk(document, reader, line);
  if (beginsWith(l, u"Scene")) return readSceneChunk(document, reader) == BlockEnd::endOfInput;
  if (beginsWith(l, u"BackImage")) return skipBlockOpenedBy(line, reader) == BlockEnd::endOfInput;
  if (beginsWith(l, u"Material ")) return readMaterialChunk(document, reader, line);
  if (beginsWith(l, u"MaterialEx")) return readMaterialExChunk(document, reader);
  if (beginsWith(l, u"Object")) {
    if (document.objects.size() >= document.objectLimit) {
      document.objectsBeyondLimit = true;
      return true;
    }
    MqoObject object;
    if (const Optional<TextView> name = firstQuoted(l)) object.name = String(*name);
    switch (readObjectChunk(object, reader, document.blockCounts)) {
      case ObjectChunkEnd::closed: document.objects.push_back(std::move(object)); return false;
      case ObjectChunkEnd::binaryVertices: document.binaryVerticesObject = object.name; return true;
      case ObjectChunkEnd::endOfInput: document.endedInsideChunk = true; return true;
    }
    return true;
  }
  if (beginsWith(l, u"Blob") || holds(l, u'{')) return skipBlockOpenedBy(line, reader) == BlockEnd::endOfInput;
  return false;
}

}  // namespace

bool readMqoDocument(MqoDocument& document, s3d::TextReader reader) {
  try {
    TextView line;
    if (!reader.isOpened() || !reader.readLine(line) || line != u"Metasequoia Document") return false;
    reader.readLine(line);
    for (;;) {
      if (!reader.readLine(line)) {
        document.endedWithoutEof = true;
        break;
      }
      if (beginsWith(line, u"Eof")) break;
      if (readTopLevelLine(document, reader, line)) {
        // every chunk but an object's stops early only at the end of the input
        if (!document.binaryVerticesObject && !document.objectsBeyondLimit) document.endedInsideChunk = true;
        break;
      }
    }
    mergeMaterialExs(document);
    return true;
  } catch (const std::bad_alloc&) {
    throw;  // running out of memory says nothing about the file: the caller tells it apart
  } catch (const s3d::encoding::CodePage932Unavailable&) {
    throw;  // nor does a system that cannot decode it
  } catch (const s3d::LineTooLong&) {
    throw;  // nor does a line too long to hold
  } catch (...) {
    return false;
  }
}

}  // namespace vantrel
