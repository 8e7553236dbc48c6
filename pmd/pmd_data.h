// The PMD model in memory during one export.
#pragma once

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

// Held in the floats the file stores: the vertices of a big model are most of its data.
struct PmdVertex {
  s3d::Float3 position;
  s3d::Float3 normal;
  s3d::Float2 uv;
  int32 bone0 = 0;
  int32 bone1 = 0;
  int32 weight = 100;
  int32 edge = 0;
};

struct PmdMaterial {
  ColorF diffuse;
  double power = 0;
  ColorF specular;
  ColorF ambient;
  int32 toon = 255;  // 0..9 name toon01.bmp..toon10.bmp; 255 none
  int32 edge = 0;
  int32 faceVertexCount = 0;
  String texture;
};

struct PmdBone {
  String name;
  String englishName;
  int32 parent = -1;
  int32 tail = 0;
  int32 type = 1;
  int32 ikParent = 0;
  Vec3 head;
};

struct PmdIk {
  int32 bone = 0;
  int32 target = 0;
  int32 iterations = 0;
  float control = 0.5f;
  Array<int32> children;
  friend bool operator==(const PmdIk&, const PmdIk&) = default;
};

struct PmdMorph {
  String name;
  String englishName;
  int32 type = 0;
  Array<int32> indices;
  Array<Vec3> offsets;
};

struct PmdDisplayFrame {
  String name;
  String englishName;
  Array<int32> bones;
  friend bool operator==(const PmdDisplayFrame&, const PmdDisplayFrame&) = default;
};

struct PmdRigidBody {
  String name;
  int32 bone = 0;
  int32 group = 1;
  int32 mask = 0;
  int32 shape = 0;
  Vec3 size{1, 1, 1};
  Vec3 position;  // from the head of bone `bone`, as PMD readers place it
  Vec3 rotation;
  double mass = 1.0;
  double linearDamping = 0.0;
  double angularDamping = 0.0;
  double restitution = 1.0;
  double friction = 0.0;
  int32 mode = 0;
  friend bool operator==(const PmdRigidBody&, const PmdRigidBody&) = default;
};

struct PmdJoint {
  String name;
  int32 rigidA = 0;
  int32 rigidB = 0;
  Vec3 position;
  Vec3 rotation;
  Vec3 moveMin;
  Vec3 moveMax;
  Vec3 rotationMin;
  Vec3 rotationMax;
  Vec3 springMove;
  Vec3 springRotation;
};

struct PmdData {
  String name;
  String englishName;
  String comment;
  String englishComment;
  Array<PmdVertex> vertices;
  Array<s3d::uint16> indices;  // three per triangle, in the width the file stores
  Array<PmdMaterial> materials;
  Array<PmdBone> bones;
  Array<PmdIk> iks;
  Array<PmdMorph> morphs;
  Array<PmdDisplayFrame> frames;
  Array<PmdRigidBody> rigidBodies;
  Array<PmdJoint> joints;

  // Empties bones, iks, morphs, frames, rigid bodies and joints; keeps texts, vertices,
  // indices and materials.
  void clear() {
    bones.clear();
    iks.clear();
    morphs.clear();
    frames.clear();
    rigidBodies.clear();
    joints.clear();
  }
  // Index of the first bone whose name equals boneName exactly, or -1.
  int32 findBone(const String& boneName) const {
    for (size_t i = 0; i < bones.size(); ++i)
      if (bones[i].name == boneName) return static_cast<int32>(i);
    return -1;
  }
};

}  // namespace vantrel
