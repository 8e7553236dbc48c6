// The limits that the PMD file's counts and field widths set.
#include "pmd/limits.h"

#include <string>

#include "platform/parse.h"

namespace vantrel {

namespace {

constexpr s3d::int64 kMaxU8 = 255;
constexpr s3d::int64 kMaxU16 = 65535;

String decimal(s3d::int64 v) { return s3d::ToString(v); }

// "bone 3 (腕) type 300 does not fit in 8 bits (0 to 255)"
struct LimitCheck {
  Optional<String> reason;

  bool failed() const { return reason.has_value(); }

  void count(size_t n, s3d::int64 max, std::u16string_view what) {
    if (failed() || static_cast<s3d::int64>(n) <= max) return;
    reason = u"more than " + decimal(max) + u" " + String(what) + u" (" +
             decimal(static_cast<s3d::int64>(n)) + u")";
  }

  // where() names the record; made only on failure, so the scan of a big model stays cheap
  template <class Where>
  void field(s3d::int64 value, s3d::int64 max, Where&& where, std::u16string_view what) {
    if (failed() || (value >= 0 && value <= max)) return;
    const std::u16string_view bits = max == kMaxU8 ? u"8 bits" : u"16 bits";
    reason = where() + u" " + String(what) + u" " + decimal(value) + u" does not fit in " + String(bits) +
             u" (0 to " + decimal(max) + u")";
  }
};

String item(std::u16string_view kind, size_t index) {
  return String(kind) + u" " + decimal(static_cast<s3d::int64>(index));
}

String namedItem(std::u16string_view kind, size_t index, const String& name) {
  return item(kind, index) + u" (" + name + u")";
}

void checkVertices(LimitCheck& c, const PmdData& pmd) {
  // face indices are 16 bits, so vertex 65535 is the last one a face can reach
  c.count(pmd.vertices.size(), kMaxU16 + 1, u"vertices");
  for (size_t i = 0; i < pmd.vertices.size() && !c.failed(); ++i) {
    const PmdVertex& v = pmd.vertices[i];
    const auto where = [&] { return item(u"vertex", i); };
    c.field(v.bone0, kMaxU16, where, u"bone0");
    c.field(v.bone1, kMaxU16, where, u"bone1");
    c.field(v.weight, kMaxU8, where, u"weight");
    c.field(v.edge, kMaxU8, where, u"edge");
  }
  for (size_t i = 0; i < pmd.indices.size() && !c.failed(); ++i) {
    const int32 index = pmd.indices[i];
    if (index < 0 || static_cast<size_t>(index) >= pmd.vertices.size())
      c.reason = u"face entry " + decimal(static_cast<s3d::int64>(i)) + u" names vertex " + decimal(index) +
                 u", beyond the " + decimal(static_cast<s3d::int64>(pmd.vertices.size())) + u" vertices";
  }
}

void checkMaterials(LimitCheck& c, const PmdData& pmd) {
  for (size_t i = 0; i < pmd.materials.size() && !c.failed(); ++i) {
    const PmdMaterial& m = pmd.materials[i];
    const auto where = [&] { return item(u"material", i); };
    c.field(m.toon, kMaxU8, where, u"toon");
    c.field(m.edge, kMaxU8, where, u"edge");
  }
}

void checkBones(LimitCheck& c, const PmdData& pmd) {
  c.count(pmd.bones.size(), kMaxU16, u"bones");
  for (size_t i = 0; i < pmd.bones.size() && !c.failed(); ++i) {
    const PmdBone& b = pmd.bones[i];
    const auto where = [&] { return namedItem(u"bone", i, b.name); };
    // -1, no parent, is written as 65535
    if (b.parent != -1) c.field(b.parent, kMaxU16, where, u"parent");
    c.field(b.tail, kMaxU16, where, u"tail");
    c.field(b.type, kMaxU8, where, u"type");
    c.field(b.ikParent, kMaxU16, where, u"rot-parent or rot-percentage");
  }
}

void checkIks(LimitCheck& c, const PmdData& pmd) {
  c.count(pmd.iks.size(), kMaxU16, u"IK chains");
  for (size_t i = 0; i < pmd.iks.size() && !c.failed(); ++i) {
    const PmdIk& ik = pmd.iks[i];
    const auto where = [&] { return item(u"IK chain", i); };
    c.field(ik.bone, kMaxU16, where, u"bone");
    c.field(ik.target, kMaxU16, where, u"target");
    c.field(ik.iterations, kMaxU16, where, u"iterations");
    if (!c.failed() && ik.children.size() > kMaxU8)
      c.reason = where() + u" has more than 255 bones (" +
                 decimal(static_cast<s3d::int64>(ik.children.size())) + u")";
    for (int32 child : ik.children) c.field(child, kMaxU16, where, u"bone");
  }
}

void checkMorphs(LimitCheck& c, const PmdData& pmd) {
  // the morph display list's count is one byte
  c.count(pmd.morphs.size(), kMaxU8, u"morphs");
  for (size_t i = 0; i < pmd.morphs.size() && !c.failed(); ++i)
    c.field(
        pmd.morphs[i].type, kMaxU8, [&] { return namedItem(u"morph", i, pmd.morphs[i].name); }, u"type");
}

void checkFrames(LimitCheck& c, const PmdData& pmd) {
  c.count(pmd.frames.size(), kMaxU8, u"display frames");
  for (size_t i = 0; i < pmd.frames.size() && !c.failed(); ++i)
    for (int32 bone : pmd.frames[i].bones)
      c.field(
          bone, kMaxU16, [&] { return namedItem(u"display frame", i, pmd.frames[i].name); }, u"bone");
}

void checkRigidBodies(LimitCheck& c, const PmdData& pmd) {
  for (size_t i = 0; i < pmd.rigidBodies.size() && !c.failed(); ++i) {
    const PmdRigidBody& r = pmd.rigidBodies[i];
    const auto where = [&] { return namedItem(u"rigid body", i, r.name); };
    c.field(r.bone, kMaxU16, where, u"bone");
    c.field(r.group, kMaxU8, where, u"group");
    c.field(r.mask, kMaxU16, where, u"mask");
    c.field(r.shape, kMaxU8, where, u"shape");
    c.field(r.mode, kMaxU8, where, u"calc");
  }
}

}  // namespace

Optional<String> checkPmdLimits(const PmdData& pmd) {
  LimitCheck c;
  checkVertices(c, pmd);
  checkMaterials(c, pmd);
  checkBones(c, pmd);
  checkIks(c, pmd);
  checkMorphs(c, pmd);
  checkFrames(c, pmd);
  checkRigidBodies(c, pmd);
  return c.reason;
}

}  // namespace vantrel
