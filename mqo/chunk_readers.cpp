// The Scene and Object chunks, and skipping blocks no reader reads.
#include "mqo/chunk_readers.h"

#include <algorithm>
#include <array>
#include <utility>

#include "mqo/line_parsers.h"
#include "mqo/parsed_list.h"
#include "platform/parse.h"

namespace vantrel {
namespace {

// Inner blocks of a light: "dir x y z" and "color r g b" lines, up to a closing line.
BlockEnd readLightInnerBlock(MqoLight& light, s3d::TextReader& reader, TextView& line) {
  // Holds the first four tokens of a line; lines with fewer are skipped, and a first token other
  // than dir or color is read and ignored.
  std::array<TextView, 4> t;
  while (reader.readLine(line)) {
    const TextView trimmed = trimView(line);
    // Any line holding '}' closes the inner block, whatever else it holds.
    if (holds(trimmed, u'}')) return BlockEnd::closed;
    if (tokensOf(trimmed, t) < 4) continue;
    const Vec3 v{realOf(t[1]), realOf(t[2]), realOf(t[3])};
    if (t[0] == u"dir") light.dir = v;
    else if (t[0] == u"color") light.color = ColorF(v.x, v.y, v.z, 1.0);
  }
  return BlockEnd::endOfInput;
}

// One "dirlights" block gives one light, whatever number of inner blocks it holds.
BlockEnd readLightBlock(MqoScene& scene, s3d::TextReader& reader, TextView& line) {
  // Starts from the MqoLight defaults and is pushed only when the block closes, so input ending
  // inside the block adds no light.
  MqoLight light;
  while (reader.readLine(line)) {
    const TextView trimmed = trimView(line);
    if (holds(trimmed, u'}')) {
      scene.dirlights.push_back(light);
      return BlockEnd::closed;
    }
    // The inner block's own '}' is consumed by readLightInnerBlock, so the next '}' seen here
    // closes the dirlights block.
    if (holds(trimmed, u'{') && readLightInnerBlock(light, reader, line) == BlockEnd::endOfInput)
      return BlockEnd::endOfInput;
  }
  return BlockEnd::endOfInput;
}

// The count on a block's opening line ("vertex 8 {"), when it has one.
Optional<int32> blockCount(std::size_t tokens, TextView second) {
  // Only a second token starting with a digit counts, so "vertex -3 {" or "face {" gives none.
  if (tokens < 2 || second.empty() || second[0] < u'0' || second[0] > u'9') return s3d::none;
  return s3d::ParseInt(second);
}

// A count as the room a list block claims (none for a negative one).
std::size_t claimed(Optional<int32> given) { return given ? static_cast<std::size_t>(std::max<int32>(0, *given)) : 0; }

void noteBlockCount(BlockCountMismatches& counts, const MqoObject& object, bool faces, Optional<int32> given,
                    std::size_t lines) {
  // Compared as int64 so the int32 count and the size_t line total meet without sign conversion;
  // with no count on the opening line there is nothing to compare.
  if (!given || static_cast<s3d::int64>(*given) == static_cast<s3d::int64>(lines)) return;
  if (counts.count++ > 0) return;
  counts.object = object.name;
  counts.faces = faces;
  counts.given = *given;
  counts.lines = lines;
}

const auto appendVertex = [](Array<Vec3>& vertices, auto line) { vertices.push_back(parseVec3Trimmed(line)); };
const auto appendFace = [](MqoFaces& faces, auto line) { appendFaceTrimmed(faces, line); };

}  // namespace

// Reads only dirlights, head, ortho, zoom2 and amb; pos, lookat, pich, bank and the clip distances
// keep their MqoScene defaults, and unknown keys are ignored.
BlockEnd readSceneChunk(MqoDocument& document, s3d::TextReader reader) {
  MqoScene& scene = document.scene;
  TextView line;
  std::array<TextView, 4> t;
  while (reader.readLine(line)) {
    const TextView trimmed = trimView(line);
    if (holds(trimmed, u'}')) return BlockEnd::closed;
    const std::size_t count = tokensOf(trimmed, t);
    if (count < 2) continue;
    if (t[0] == u"dirlights") {
      // The dirlights line itself is taken as the block's opening; readLightBlock reads from the
      // next line.
      if (readLightBlock(scene, reader, line) == BlockEnd::endOfInput) return BlockEnd::endOfInput;
    } else if (t[0] == u"head") {
      scene.head = realOf(t[1]);
    } else if (t[0] == u"ortho") {
      scene.ortho = s3d::ParseInt(t[1]);
    } else if (t[0] == u"zoom2") {
      scene.zoom2 = realOf(t[1]);
    } else if (t[0] == u"amb" && count >= 4) {
      scene.amb = ColorF(realOf(t[1]), realOf(t[2]), realOf(t[3]), 1.0);
    }
  }
  return BlockEnd::endOfInput;
}

ObjectChunkEnd readObjectChunk(MqoObject& object, s3d::TextReader reader, BlockCountMismatches& counts) {
  struct IntKey {
    std::u16string_view key;
    int32 MqoObject::*field;
  };
  // A key named in these tables counts as known even when its value is missing, so it never
  // reaches the block skipping below.
  static constexpr IntKey kIntKeys[] = {
      {u"uid", &MqoObject::uid},         {u"depth", &MqoObject::depth},     {u"folding", &MqoObject::folding},
      {u"visible", &MqoObject::visible}, {u"locking", &MqoObject::locking}, {u"shading", &MqoObject::shading},
      {u"color_type", &MqoObject::color_type},
  };
  struct Vec3Key {
    std::u16string_view key;
    Vec3 MqoObject::*field;
  };
  static constexpr Vec3Key kVec3Keys[] = {
      {u"scale", &MqoObject::scale}, {u"rotation", &MqoObject::rotation}, {u"translation", &MqoObject::translation}};

  TextView line;
  std::array<TextView, 2> t;
  while (reader.readLine(line)) {
    const TextView trimmed = trimView(line);
    if (holds(trimmed, u'}')) return ObjectChunkEnd::closed;
    // Tested before tokenizing, so any trimmed line holding "BVertex " stops the text reading and
    // hands over to the caller.
    if (holds(trimmed, u"BVertex ")) return ObjectChunkEnd::binaryVertices;
    const std::size_t count = tokensOf(trimmed, t);
    if (count == 0) continue;
    const TextView key = t[0];
    bool known = false;
    for (const IntKey& k : kIntKeys) {
      if (key != k.key) continue;
      known = true;
      if (count >= 2) object.*k.field = s3d::ParseInt(t[1]);
    }
    for (const Vec3Key& k : kVec3Keys) {
      if (key != k.key) continue;
      known = true;
      // Only two tokens are kept, so the three components are parsed again from the whole trimmed
      // line.
      if (count >= 4) object.*k.field = parseKeyVec3Trimmed(trimmed);
    }
    if (known) continue;
    if (key == u"facet") {
      if (count >= 2) object.facet = realOf(t[1]);
    } else if (key == u"color") {
      if (count >= 4) {
        const Vec3 c = parseKeyVec3Trimmed(trimmed);
        object.color = ColorF(c.x, c.y, c.z, 1.0);
      }
    } else if (key == u"vertex") {
      const Optional<int32> given = blockCount(count, t[1]);
      const std::size_t before = object.vertices.size();
      // The opening count only sizes the room claimed, and a negative count claims none; input
      // ending inside the list ends the whole chunk.
      if (!readParsedList(reader, object.vertices, appendVertex, claimed(given))) return ObjectChunkEnd::endOfInput;
      // Lines are measured as the growth of the list, since an object may hold more than one
      // vertex or face block.
      noteBlockCount(counts, object, false, given, object.vertices.size() - before);
    } else if (key == u"face") {
      const Optional<int32> given = blockCount(count, t[1]);
      const std::size_t before = object.faces.size();
      if (!readParsedList(reader, object.faces, appendFace, claimed(given))) return ObjectChunkEnd::endOfInput;
      noteBlockCount(counts, object, true, given, object.faces.size() - before);
    } else if (key == u"vertexattr" || holds(trimmed, u'{')) {
      if (skipBlockOpenedBy(line, reader) == BlockEnd::endOfInput) return ObjectChunkEnd::endOfInput;
    }
  }
  return ObjectChunkEnd::endOfInput;
}

// Depth counts open blocks; a line holding both braces opens and closes one.
BlockEnd skipBlock(s3d::TextReader reader) {
  TextView line;
  // Starts at 1 because the caller has already read the opening line.
  s3d::int64 depth = 1;
  while (reader.readLine(line)) {
    const bool opens = holds(line, u'{');
    const bool closes = holds(line, u'}');
    // Only whether a line holds each brace matters, so "{ {" counts as one opening, and a line
    // with both or neither leaves the depth as it is.
    if (opens == closes) continue;
    depth += opens ? 1 : -1;
    if (depth == 0) return BlockEnd::closed;
  }
  return BlockEnd::endOfInput;
}

BlockEnd skipBlockOpenedBy(std::u16string_view openingLine, s3d::TextReader reader) {
  const TextView opening = openingLine;
  const std::size_t open = findAscii(opening, u'{');
  if (open != TextView::npos && findAscii(opening, u'}', open + 1) != TextView::npos) return BlockEnd::closed;
  return skipBlock(reader);
}

}  // namespace vantrel
