// The in-memory form of one Metasequoia text document (MQO).
#pragma once

#include <cstdint>

#include "mqo/faces.h"
#include "platform/math.h"
#include "platform/string.h"

namespace vantrel {

using s3d::Array;
using s3d::ColorF;
using s3d::int32;
using s3d::Optional;
using s3d::String;
using s3d::Vec2;
using s3d::Vec3;

struct MqoLight {
  Vec3 dir{0.408, 0.408, 0.816};
  ColorF color{1.0, 1.0, 1.0, 1.0};
};

struct MqoScene {
  Vec3 pos{0, 0, 1500};
  Vec3 lookat{0, 0, 0};
  double head = -0.5236;
  double pich = 0.5236;
  double bank = 0;
  int32 ortho = 0;
  double zoom2 = 5.0;
  ColorF amb{0.25, 0.25, 0.25, 1.0};
  double frontclip = 225.00002;
  double backclip = 45000;
  Array<MqoLight> dirlights;
};

struct MqoThumbnail {
  int32 width = 128;
  int32 height = 128;
  int32 bits = 24;
  String pixelFormat = u"rgb";
  String encoding = u"raw";
  Array<String> lines;
};

struct MqoMaterialEx {
  int32 index = 0;
  String shaderType = u"hlsl";
  String shaderName = u"pmd";
  int32 toon = 1;
  int32 edge = 1;
};

struct MqoMaterial {
  String name = u"mat";
  int32 shader = -1;
  int32 dbls = 0;
  ColorF col{1, 1, 1, 1};
  double dif = 0.8;
  double amb = 0.6;
  double emi = 0;
  double spc = 0;
  double power = 5.0;
  double reflect = 0;
  double refract = 0;
  Optional<String> tex;
  Optional<String> aplane;
  Optional<String> bump;
  ColorF spc_col{1, 1, 1, 1};
  ColorF amb_col{1, 1, 1, 1};
  Optional<MqoMaterialEx> ex;
};

struct MqoObject {
  String name;
  int32 uid = -1;
  int32 depth = 0;
  int32 folding = 0;
  Vec3 scale{1, 1, 1};
  Vec3 rotation{0, 0, 0};  // heading, pitch, bank in degrees
  Vec3 translation{0, 0, 0};
  int32 visible = 15;
  int32 locking = 0;
  int32 shading = 1;  // 0 flat, otherwise smooth
  double facet = 59.5;
  ColorF color{0.898, 0.498, 0.698, 1.0};
  int32 color_type = 0;
  Array<Vec3> vertices;
  MqoFaces faces;
};

// Vertex and face blocks whose number of lines differs from the count on their opening line:
// a blank line among the vertices adds one and shifts the numbers of the later ones.
struct BlockCountMismatches {
  size_t count = 0;
  // the first one
  String object;
  bool faces = false;  // a face block, else a vertex block
  int32 given = 0;     // the count on its opening line
  size_t lines = 0;    // the lines it holds
};

struct MqoDocument {
  String path;
  String header = u"Metasequoia Document";
  String format = u"Text";
  double version = 1.1;
  Optional<MqoThumbnail> thumbnail;
  MqoScene scene;
  Array<MqoMaterial> materials;
  Array<MqoMaterialEx> materialExs;
  Array<MqoObject> objects;
  // How the reading ended, for the load's warnings; the conversion does not look at them.
  bool endedInsideChunk = false;          // the input ended inside an open chunk, before "Eof"
  Optional<String> binaryVerticesObject;  // the object whose "BVertex" chunk ended the reading
  bool endedWithoutEof = false;           // the input ended between chunks, no "Eof" line met
  BlockCountMismatches blockCounts;
  // Set by the caller: an object beyond this many ends the reading, objectsBeyondLimit set
  // (the command cannot write more bones than a PMD file holds, one per object).
  size_t objectLimit = SIZE_MAX;
  bool objectsBeyondLimit = false;

  MqoDocument() = default;
  MqoDocument(const MqoDocument&) = delete;
  MqoDocument& operator=(const MqoDocument&) = delete;

  // Drops thumbnail, materials, extensions, objects and how the reading ended; keeps path,
  // header, format, version, scene.
  void clear() {
    thumbnail.reset();
    materials.clear();
    materialExs.clear();
    objects.clear();
    endedInsideChunk = false;
    binaryVerticesObject.reset();
    endedWithoutEof = false;
    blockCounts = BlockCountMismatches();
    objectsBeyondLimit = false;
  }
};

}  // namespace vantrel
