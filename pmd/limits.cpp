// The limits that the PMD file's counts and field widths set.
#include "pmd/limits.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/parse.h"

namespace vantrel {

namespace {

// The field ranges are 0 to these values inclusive; field names its message "8 bits" only for
// kMaxU8 and "16 bits" for any other maximum.
constexpr s3d::int64 kMaxU8 = 255;
constexpr s3d::int64 kMaxU16 = 65535;


// "bone 3 (腕) type 300 does not fit in 8 bits (0 to 255)", and the same in Japanese for the popup
struct LimitCheck {
  // Once set, every check below returns early, so the first value found beyond a limit is the one
  // reported.
  Optional<Notice> reason;

  bool failed() const { return reason.has_value(); }

  // A count may equal max; with the vertex limit of 65536, 65536 vertices pass and 65537 give
  // "more than 65536 vertices (65537)".
  void count(size_t n, s3d::int64 max, std::u16string_view what, std::u16string_view whatJa) {
    if (failed() || static_cast<s3d::int64>(n) <= max) return;
    reason = Notice{u"more than " + decimal(max) + u" " + String(what) + u" (" + decimal(n) + u")",
                    String(whatJa) + u"数がPMDの上限" + decimal(max) + u"を超えています (" + decimal(n) + u")"};
  }

  // where() names the record; made only on failure, so the scan of a big model stays cheap
  template <class Where>
  void field(s3d::int64 value, s3d::int64 max, Where&& where, std::u16string_view what) {
    // A negative value fails as well, because the file writes these fields unsigned.
    if (failed() || (value >= 0 && value <= max)) return;
    const std::u16string_view bits = max == kMaxU8 ? u"8 bits" : u"16 bits";
    const Notice w = where();
    reason = Notice{w.english + u" " + String(what) + u" " + decimal(value) + u" does not fit in " + String(bits) +
                        u" (0 to " + decimal(max) + u")",
                    w.japanese + u" の " + String(what) + u" " + decimal(value) + u" がPMDの範囲 0〜" + decimal(max) +
                        u" を超えています"};
  }

  // "rigid body 0 (腕) shape 3 is none of 0 (sphere), 1 (box), 2 (capsule)": a value that fits its
  // field but that PMD readers do not know
  template <class Where>
  void choice(s3d::int64 value, s3d::int64 last, Where&& where, std::u16string_view what,
              std::u16string_view meanings) {
    // last is the highest value PMD readers know; a shape of 3 against last 2 fails, while 0, 1
    // and 2 pass.
    if (failed() || (value >= 0 && value <= last)) return;
    const Notice w = where();
    reason = Notice{w.english + u" " + String(what) + u" " + decimal(value) + u" is none of " + String(meanings),
                    w.japanese + u" の " + String(what) + u" " + decimal(value) + u" はPMDで使えない値です (0〜" +
                        decimal(last) + u")"};
  }

  // "vertex 12: position is not finite": a float field of the file holding infinity or NaN,
  // also when a finite double is beyond the float range and so becomes infinity as written
  template <class Where>
  void finite(std::initializer_list<double> values, Where&& where, std::u16string_view what) {
    if (failed()) return;
    for (double v : values) {
      // The cast to float is the test: 1e39 is finite as a double but becomes infinity as a float,
      // so it fails here. The first value that fails stops the scan of the list.
      if (std::isfinite(static_cast<float>(v))) continue;
      const Notice w = where();
      reason = Notice{w.english + u": " + String(what) + u" is not finite",
                      w.japanese + u" の " + String(what) + u" が有限の数ではありません"};
      return;
    }
  }

  // Checks a vector's x, y and z components as one list under a single field name.
  template <class Where, class Vector>
  void finite(const Vector& v, Where&& where, std::u16string_view what) {
    finite({double{v.x}, double{v.y}, double{v.z}}, where, what);
  }
};

// "vertex 12" in both languages, for records that have no name.
Notice item(std::u16string_view kind, std::u16string_view kindJa, size_t index) {
  return {String(kind) + u" " + decimal(index), String(kindJa) + u" " + decimal(index)};
}

// Adds the record's name in parentheses, as in "bone 3 (腕)".
Notice namedItem(std::u16string_view kind, std::u16string_view kindJa, size_t index, const String& name) {
  const Notice n = item(kind, kindJa, index);
  return {n.english + u" (" + name + u")", n.japanese + u" (" + name + u")"};
}

// face indices are 16 bits, so vertex 65535 is the last one a face can reach
void countVertices(LimitCheck& c, size_t vertices) { c.count(vertices, kMaxU16 + 1, u"vertices", u"頂点"); }

// The count comes first; the per-vertex scan then stops at the first failure.
void checkVertices(LimitCheck& c, const PmdData& pmd) {
  countVertices(c, pmd.vertices.size());
  for (size_t i = 0; i < pmd.vertices.size() && !c.failed(); ++i) {
    const PmdVertex& v = pmd.vertices[i];
    const auto where = [&] { return item(u"vertex", u"頂点", i); };
    c.field(v.bone0, kMaxU16, where, u"bone0");
    c.field(v.bone1, kMaxU16, where, u"bone1");
    c.field(v.weight, kMaxU8, where, u"weight");
    c.field(v.edge, kMaxU8, where, u"edge");
    c.finite(v.position, where, u"position");
    c.finite(v.normal, where, u"normal");
    c.finite({double{v.uv.x}, double{v.uv.y}}, where, u"uv");
  }
  // Each face entry must name an existing vertex: with 100 vertices, an entry of 100 fails, and 99
  // passes.
  for (size_t i = 0; i < pmd.indices.size() && !c.failed(); ++i) {
    const s3d::uint16 index = pmd.indices[i];
    if (index >= pmd.vertices.size())
      c.reason = Notice{u"face entry " + decimal(i) + u" names vertex " + decimal(static_cast<s3d::int64>(index)) + u", beyond the " +
                            decimal(pmd.vertices.size()) + u" vertices",
                        u"面の " + decimal(i) + u" 番目の頂点番号 " + decimal(static_cast<s3d::int64>(index)) + u" が頂点数 " +
                            decimal(pmd.vertices.size()) + u" の範囲外です"};
  }
}

// Only per-material fields are checked; no count limit is applied to materials here.
void checkMaterials(LimitCheck& c, const PmdData& pmd) {
  for (size_t i = 0; i < pmd.materials.size() && !c.failed(); ++i) {
    const PmdMaterial& m = pmd.materials[i];
    const auto where = [&] { return item(u"material", u"材質", i); };
    c.field(m.toon, kMaxU8, where, u"toon");
    c.field(m.edge, kMaxU8, where, u"edge");
    c.finite({m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a}, where, u"diffuse");
    c.finite({m.power}, where, u"power");
    c.finite({m.specular.r, m.specular.g, m.specular.b}, where, u"specular");
    c.finite({m.ambient.r, m.ambient.g, m.ambient.b}, where, u"ambient");
  }
}

// Bones are limited to 65535, one fewer than the vertex limit.
void checkBones(LimitCheck& c, const PmdData& pmd) {
  c.count(pmd.bones.size(), kMaxU16, u"bones", u"ボーン");
  for (size_t i = 0; i < pmd.bones.size() && !c.failed(); ++i) {
    const PmdBone& b = pmd.bones[i];
    const auto where = [&] { return namedItem(u"bone", u"ボーン", i, b.name); };
    // -1, no parent, is written as 65535
    if (b.parent != -1) c.field(b.parent, kMaxU16, where, u"parent");
    // tail is checked without the exception that parent has, so a tail of -1 fails.
    c.field(b.tail, kMaxU16, where, u"tail");
    c.choice(b.type, 9, where, u"type", u"the PMD's bone types 0 to 9");
    // ikParent is reported under both setting names that can fill it.
    c.field(b.ikParent, kMaxU16, where, u"rot-parent or rot-percentage");
    c.finite(b.head, where, u"head");
  }
}

// Chain fields first, then the link count, which must fit one byte, then each link index.
void checkIks(LimitCheck& c, const PmdData& pmd) {
  c.count(pmd.iks.size(), kMaxU16, u"IK chains", u"IK");
  for (size_t i = 0; i < pmd.iks.size() && !c.failed(); ++i) {
    const PmdIk& ik = pmd.iks[i];
    const auto where = [&] { return item(u"IK chain", u"IK", i); };
    c.field(ik.bone, kMaxU16, where, u"bone");
    c.field(ik.target, kMaxU16, where, u"target");
    c.field(ik.iterations, kMaxU16, where, u"iterations");
    c.finite({ik.control}, where, u"control");
    if (!c.failed() && ik.children.size() > kMaxU8) {
      const Notice w = where();
      c.reason = Notice{w.english + u" has more than 255 bones (" + decimal(ik.children.size()) + u")",
                        w.japanese + u" のボーン数がPMDの上限255を超えています (" + decimal(ik.children.size()) + u")"};
    }
    // A link index beyond 16 bits is reported under the same "bone" label as the chain's own bone.
    for (int32 child : ik.children) c.field(child, kMaxU16, where, u"bone");
  }
}

void checkMorphs(LimitCheck& c, const PmdData& pmd) {
  // the morph display list's count is one byte
  c.count(pmd.morphs.size(), kMaxU8, u"morphs", u"表情");
  // Each morph's type must fit a byte and each of its offsets must be finite.
  for (size_t i = 0; i < pmd.morphs.size() && !c.failed(); ++i) {
    const auto where = [&] { return namedItem(u"morph", u"表情", i, pmd.morphs[i].name); };
    c.field(pmd.morphs[i].type, kMaxU8, where, u"type");
    for (const Vec3& offset : pmd.morphs[i].offsets) c.finite(offset, where, u"offset");
  }
}

// At most 255 frames, the same cap that automatic frames stop at; each listed bone must fit 16
// bits.
void checkFrames(LimitCheck& c, const PmdData& pmd) {
  c.count(pmd.frames.size(), kMaxU8, u"display frames", u"表示枠");
  for (size_t i = 0; i < pmd.frames.size() && !c.failed(); ++i)
    for (int32 bone : pmd.frames[i].bones)
      c.field(
          bone, kMaxU16, [&] { return namedItem(u"display frame", u"表示枠", i, pmd.frames[i].name); }, u"bone");
}

// Unlike bones, rigid bodies have no count limit here; their fields are checked in the order the
// messages below name them.
void checkRigidBodies(LimitCheck& c, const PmdData& pmd) {
  for (size_t i = 0; i < pmd.rigidBodies.size() && !c.failed(); ++i) {
    const PmdRigidBody& r = pmd.rigidBodies[i];
    const auto where = [&] { return namedItem(u"rigid body", u"剛体", i, r.name); };
    c.field(r.bone, kMaxU16, where, u"bone");
    // the group is a bit of the 16-bit mask
    c.choice(r.group, 15, where, u"group", u"the collision groups 0 to 15");
    c.field(r.mask, kMaxU16, where, u"mask");
    c.choice(r.shape, 2, where, u"shape", u"0 (sphere), 1 (box), 2 (capsule)");
    c.choice(r.mode, 2, where, u"calc", u"0 (static), 1 (dynamic), 2 (dynamic aligned to its bone)");
    c.finite(r.size, where, u"size");
    c.finite(r.position, where, u"position");
    c.finite(r.rotation, where, u"rotation");
    c.finite({r.mass}, where, u"weight");
    c.finite({r.linearDamping}, where, u"movAttenuation");
    c.finite({r.angularDamping}, where, u"rotAttenuation");
    c.finite({r.restitution}, where, u"reflection");
    c.finite({r.friction}, where, u"friction");
  }
}

void checkJoints(LimitCheck& c, const PmdData& pmd) {
  for (size_t i = 0; i < pmd.joints.size() && !c.failed(); ++i) {
    const PmdJoint& j = pmd.joints[i];
    const auto where = [&] { return namedItem(u"joint", u"ジョイント", i, j.name); };
    // The eight vector fields, each paired with the name its message uses, checked in this order.
    const std::pair<const Vec3*, std::u16string_view> fields[] = {
        {&j.position, u"position"},       {&j.rotation, u"rotation"},       {&j.moveMin, u"moveMin"},
        {&j.moveMax, u"moveMax"},         {&j.rotationMin, u"rotationMin"}, {&j.rotationMax, u"rotationMax"},
        {&j.springMove, u"springMove"},   {&j.springRotation, u"springRotation"}};
    for (const auto& [value, what] : fields) c.finite(*value, where, what);
  }
}

}  // namespace

// Checks run in a fixed order of record kinds, and the reason that comes back is the first failure
// met in that order; it is empty when every check passes.
Optional<Notice> checkPmdLimits(const PmdData& pmd) {
  LimitCheck c;
  checkVertices(c, pmd);
  checkMaterials(c, pmd);
  checkBones(c, pmd);
  checkIks(c, pmd);
  checkMorphs(c, pmd);
  checkFrames(c, pmd);
  checkRigidBodies(c, pmd);
  checkJoints(c, pmd);
  return c.reason;
}

// The vertex count alone, with the same limit and message, for a model whose PMD data has not been
// built.
Optional<Notice> checkVertexCount(size_t vertices) {
  LimitCheck c;
  countVertices(c, vertices);
  return c.reason;
}

}  // namespace vantrel
