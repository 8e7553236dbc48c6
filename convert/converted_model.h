// The converted model: the program's own form of a model between the MQO document and PMD.
#pragma once

#include "platform/material.h"
#include "platform/math.h"
#include "platform/mesh.h"
#include "platform/string.h"
#include "platform/texture.h"

namespace vantrel {

using s3d::Array;
using s3d::ColorF;
using s3d::int32;
using s3d::Optional;
using s3d::Quaternion;
using s3d::String;
using s3d::uint32;
using s3d::Vec2;
using s3d::Vec3;

struct ModelMaterial : s3d::Material {
  int32 toon = -1;  // toon number from the MQO extension (1 = first toon texture); -1 without one
  int32 edge = 0;
};

// The triangles of one material inside one part: a range of the part's meshData index list.
struct IndexGroup {
  int32 base = 0;      // its first entry
  size_t entries = 0;  // three per triangle
  size_t count() const { return entries; }
  friend bool operator==(const IndexGroup&, const IndexGroup&) = default;
};

struct alignas(16) ModelNode {
  String name;
  int32 parent = -1;  // outside [0, count) means the root
  Vec3 position{0, 0, 0};
  Quaternion rotation;
  Vec3 bindPosition{0, 0, 0};
  Quaternion bindRotation;
  Vec3 bindScale{1, 1, 1};
  Vec3 posePosition{0, 0, 0};
  Quaternion poseRotation;
  Vec3 poseScale{1, 1, 1};
  Vec3 worldPosition{0, 0, 0};
  Quaternion worldRotation;
  Vec3 worldScale{1, 1, 1};
  Array<IndexGroup> indexGroups;
};

struct alignas(16) ModelPart : ModelNode {
  int32 depth = -1;
  Vec3 scale{1, 1, 1};
  Vec3 rotationAngles{0, 0, 0};  // (roll, pitch, yaw) in radians
  int32 tail = 0;                // first child part; 0 when none
  s3d::MeshData meshData;
};

// What a conversion is for. The preview draws the materials' texture images and the parts'
// meshes; a PMD file stores only the textures' names and reads the parts' own mesh data, so a
// conversion for export alone decodes no image and makes no drawable mesh.
enum class ConversionUse { preview, exportOnly };

// Texture names whose image the conversion could not use, each name once, in material order.
struct TexturesLeftOut {
  Array<String> missing;           // no regular file where the image is looked for
  Array<String> tooLarge;          // wider or taller than s3d::MaxTextureSide(): not decoded
  s3d::Point firstTooLargeSize;    // of tooLarge's first image
  Array<String> undecodable;       // a regular file that cannot be read or decoded as an image
};

struct ConvertedModel {
  Array<ModelMaterial> materials;
  Array<s3d::DynamicTexture> textures;  // one per material
  TexturesLeftOut texturesLeftOut;      // drawn plain white
  Array<s3d::DynamicMesh> meshes;       // one per part; empty ones for export alone
  Array<ModelPart> parts;
  ModelPart root;
  String path;

  void clear() {
    materials.clear();
    textures.clear();
    texturesLeftOut = TexturesLeftOut();
    meshes.clear();
    parts.clear();
    root = ModelPart();
    path.clear();
  }
};

}  // namespace vantrel
