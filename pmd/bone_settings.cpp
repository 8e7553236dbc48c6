// The "bones" and "iks" sections of the model settings file.
#include "pmd/bone_settings.h"

#include "platform/xml.h"
#include "pmd/settings_xml.h"

namespace vantrel {

namespace {

int32 hitMask(const s3d::XMLElement& rigid) {
  int32 mask = 0;
  forEachChildNamed(rigid, u"hits", [&](const s3d::XMLElement& hits) {
    // the numbers' element names do not matter
    forEachChild(hits, [&](const s3d::XMLElement& number) {
      const int32 group = s3d::ParseInt(number.text());
      if (group >= 1 && group <= 16) mask |= 1 << (group - 1);
    });
  });
  return mask;
}

// PMD readers (MMD, three.js) add the bone's head to a rigid body's position, so it is stored
// as an offset from that head: "midpoint" is half the way to the tail bone's head, everything
// else, "origin" included, sits on the head itself.
Vec3 rigidPosition(const PmdData& pmd, const PmdBone& bone, const String& base) {
  if (base == u"midpoint" && bone.tail > 0 && static_cast<size_t>(bone.tail) < pmd.bones.size())
    return (pmd.bones[static_cast<size_t>(bone.tail)].head - bone.head) * 0.5;
  return {0, 0, 0};
}

PmdRigidBody makeRigidBody(const PmdData& pmd, int32 boneIndex, const s3d::XMLElement& rigid) {
  const PmdBone& bone = pmd.bones[static_cast<size_t>(boneIndex)];
  PmdRigidBody body;
  body.name = attributeOr(rigid, u"name", bone.name);
  body.bone = boneIndex;
  body.group = intAttribute(rigid, u"group", u"1");
  body.mask = hitMask(rigid);
  body.shape = intAttribute(rigid, u"shape", u"0");
  body.size = {1, 1, 1};
  body.position = rigidPosition(pmd, bone, attributeOr(rigid, u"base", u"bone"));
  body.rotation = {0, 0, 0};
  body.mass = realAttribute(rigid, u"weight", u"1.0");
  body.friction = realAttribute(rigid, u"friction", u"0.0");
  body.restitution = realAttribute(rigid, u"reflection", u"1.0");
  body.linearDamping = realAttribute(rigid, u"movAttenuation", u"0.0");
  body.angularDamping = realAttribute(rigid, u"rotAttenuation", u"0.0");
  body.mode = intAttribute(rigid, u"calc", u"0");
  return body;
}

// Types 5 and 9 need a "rot-parent" that names a bone; without one the element is passed over.
void applyBoneElement(PmdData& pmd, SettingsBones& bones, const s3d::XMLElement& element) {
  UnknownBoneNames& unknown = bones.unknownInBones;
  const int32 index = boneAttribute(bones, unknown, element, u"name");
  if (index < 0) return;
  const int32 type = intAttribute(element, u"type", u"");
  PmdBone& bone = pmd.bones[static_cast<size_t>(index)];
  if (type == 5 || type == 9) {
    const int32 rotParent = boneAttribute(bones, unknown, element, u"rot-parent");
    if (rotParent < 0) return;
    if (type == 5) {
      bone.ikParent = rotParent;
    } else {
      bone.tail = rotParent;
      bone.ikParent = intAttribute(element, u"rot-percentage", u"");
    }
  }
  bone.type = type;
  forEachChildNamed(element, u"rigid", [&](const s3d::XMLElement& rigid) {
    pmd.rigidBodies.push_back(makeRigidBody(pmd, index, rigid));
  });
}

void applyIkElement(PmdData& pmd, SettingsBones& bones, const s3d::XMLElement& element) {
  UnknownBoneNames& unknown = bones.unknownInIks;
  const int32 bone = boneAttribute(bones, unknown, element, u"name");
  const int32 target = boneAttribute(bones, unknown, element, u"target");
  if (bone < 0 || target < 0) return;

  PmdIk ik;
  ik.bone = bone;
  ik.target = target;
  ik.iterations = intAttribute(element, u"iterations", u"0");
  ik.control = static_cast<float>(realAttribute(element, u"control", u"0.5"));
  forEachChildNamed(element, u"children", [&](const s3d::XMLElement& children) {
    forEachChildNamed(children, u"child", [&](const s3d::XMLElement& child) {
      const int32 c = bones.find(child.text(), unknown);
      if (c >= 0) ik.children.push_back(c);
    });
  });

  // later writes win: a target that is also the IK bone ends as 6, a child as 4
  pmd.bones[static_cast<size_t>(bone)].type = 2;
  pmd.bones[static_cast<size_t>(target)].type = 6;
  for (int32 c : ik.children) pmd.bones[static_cast<size_t>(c)].type = 4;
  pmd.iks.push_back(std::move(ik));
}

}  // namespace

void readBoneSettings(PmdData& pmd, const s3d::XMLElement& root, SettingsBones& bones) {
  forEachChildNamed(root, u"bones", [&](const s3d::XMLElement& list) {
    forEachChildNamed(list, u"bone", [&](const s3d::XMLElement& bone) { applyBoneElement(pmd, bones, bone); });
  });
}

void readIkSettings(PmdData& pmd, const s3d::XMLElement& root, SettingsBones& bones) {
  forEachChildNamed(root, u"iks", [&](const s3d::XMLElement& iks) {
    forEachChildNamed(iks, u"ik", [&](const s3d::XMLElement& ik) { applyIkElement(pmd, bones, ik); });
  });
}

}  // namespace vantrel
