// The PMD file writer: every section in order, little-endian, names in code page 932.
#include "pmd/writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "platform/parse.h"
#include "pmd/build.h"

namespace vantrel {

using s3d::uint16;
using s3d::uint32;
using s3d::uint8;

// Zero-fills width bytes, then copies the text's narrow() bytes up to any NUL. When keepLastByte
// is set, one byte is kept back so a terminator remains. Returns whether the whole text fit, and a
// width of 0 or less writes nothing and counts as fitted. Example: width 20 with keepLastByte
// gives 19 usable bytes, so a 25-byte name copies 19 bytes and returns false.
bool encodeFixedName(uint8* field, int32 width, bool keepLastByte, const String& text) {
  if (width <= 0) return true;
  const size_t size = static_cast<size_t>(width);
  std::memset(field, 0, size);
  const std::string bytes = text.narrow();
  // find gives npos when there is no NUL, so the minimum is then the full size.
  const size_t length = std::min(bytes.size(), bytes.find('\0'));
  const size_t usable = keepLastByte ? size - 1 : size;
  const size_t copied = std::min(length, usable);
  std::memcpy(field, bytes.data(), copied);
  if (length > usable) {
    // never end in the first byte of a double-byte character whose second byte was cut
    size_t i = 0;
    while (i < copied) {
      const uint8 b = field[i];
      const bool lead = (b >= 0x80 && b <= 0xA0) || b >= 0xE0;
      if (lead && i + 1 == copied) {
        field[i] = 0;
        break;
      }
      i += lead ? 2 : 1;
    }
  }
  return length <= usable;
}

// Returns the field's bytes up to the first zero, so a lead byte zeroed by the cut is dropped,
// together with whether the text fit.
FixedName fixedName(const String& text, int32 width, bool keepLastByte) {
  std::string field(static_cast<size_t>(std::max(width, 0)), '\0');
  FixedName name;
  name.fitted = encodeFixedName(reinterpret_cast<uint8*>(field.data()), width, keepLastByte, text);
  field.resize(std::min(field.size(), field.find('\0')));
  name.bytes = std::move(field);
  return name;
}

namespace {

// Gathers the fields of many records and hands them to the writer in large pieces.
class PmdSink {
 public:
  // Reserving beyond kChunk leaves room for the fields added after the last size check, up to a
  // 256-byte name, before the next flush.
  explicit PmdSink(s3d::BinaryWriter& writer) : writer_(writer) { buffer_.reserve(kChunk + 512); }

  // each field goes in whole, little-endian
  void u8(int32 v) { buffer_.push_back(static_cast<char>(static_cast<uint8>(v))); }
  // Only the low 16 bits are kept, so -1, the default bone parent, is written as FF FF.
  void u16(int32 v) {
    const auto x = static_cast<uint16>(v);
    const char bytes[2] = {static_cast<char>(x & 0xFF), static_cast<char>(x >> 8)};
    buffer_.append(bytes, sizeof bytes);
  }
  void u32(uint32 x) {
    const char bytes[4] = {static_cast<char>(x & 0xFF), static_cast<char>((x >> 8) & 0xFF),
                           static_cast<char>((x >> 16) & 0xFF), static_cast<char>(x >> 24)};
    buffer_.append(bytes, sizeof bytes);
  }
  // Counts are written as 32 bits; the high bits of a larger size_t are dropped.
  void count32(size_t n) { u32(static_cast<uint32>(n)); }
  // a list of 16-bit fields, as they lie in memory where that is little-endian
  void u16s(std::span<const uint16> values) {
    // On a little-endian host, the buffer is flushed first so the file keeps its order, and then
    // the whole span goes to the writer in one call without copying.
    if constexpr (std::endian::native == std::endian::little) {
      flush();
      const size_t bytes = values.size_bytes();
      if (bytes > 0 && writer_.write(values.data(), bytes) != bytes) ok_ = false;
    } else {
      for (const uint16 v : values) {
        u16(v);
        endRecord();
      }
    }
  }
  // The float's bits are written low byte first, like any u32.
  void f32(float v) { u32(std::bit_cast<uint32>(v)); }
  // The double fields of the model are narrowed to float, the width the file stores.
  void f32(double v) { f32(static_cast<float>(v)); }
  template <class Vector>
  void vec3(const Vector& v) {
    f32(v.x);
    f32(v.y);
    f32(v.z);
  }
  // The 256-byte array covers the widest field written, the comment. Exactly width bytes go out,
  // padding included.
  void name(int32 width, bool keepLastByte, const String& text) {
    std::array<uint8, 256> field{};
    encodeFixedName(field.data(), width, keepLastByte, text);
    buffer_.append(reinterpret_cast<const char*>(field.data()), static_cast<size_t>(width));
    if (buffer_.size() >= kChunk) flush();
  }
  // This is the flush point between records. The writer receives pieces of at least 64 KB, except
  // for the last piece and the direct index write.
  void endRecord() {
    if (buffer_.size() >= kChunk) flush();
  }
  // This must be the last call: bytes still in the buffer reach the writer only here. It returns
  // false if any write in the whole export came short.
  bool finish() {
    flush();
    return ok_;
  }

 private:
  static constexpr size_t kChunk = 64 * 1024;

  void flush() {
    if (buffer_.empty()) return;
    // A short write is only recorded. Later fields are still written, and the failure shows at
    // finish.
    if (writer_.write(buffer_.data(), buffer_.size()) != buffer_.size()) ok_ = false;
    buffer_.clear();
  }

  s3d::BinaryWriter& writer_;
  std::string buffer_;
  bool ok_ = true;
};

void writeHeader(PmdSink& out, const PmdData& pmd) {
  // The 3-byte "Pmd" has no terminator, and the version 1.0 follows it.
  out.name(3, false, u"Pmd");
  out.f32(1.0);
  out.name(20, true, pmd.name);
  out.name(256, true, pmd.comment);
}

// Each vertex takes 38 bytes: eight floats, two 16-bit bone numbers, then the weight and the edge
// flag as one byte each.
void writeVertices(PmdSink& out, const PmdData& pmd) {
  out.count32(pmd.vertices.size());
  for (const PmdVertex& v : pmd.vertices) {
    out.vec3(v.position);
    out.vec3(v.normal);
    out.f32(v.uv.x);
    out.f32(v.uv.y);
    out.u16(v.bone0);
    out.u16(v.bone1);
    out.u8(v.weight);
    out.u8(v.edge);
    out.endRecord();
  }
}

// The count is of indices, three per triangle, not of triangles.
void writeFaces(PmdSink& out, const PmdData& pmd) {
  out.count32(pmd.indices.size());
  out.u16s(pmd.indices);
}

// Each material holds eleven floats, one toon byte, one edge byte, a 32-bit face-vertex count and
// a 20-byte texture name.
void writeMaterials(PmdSink& out, const PmdData& pmd) {
  out.count32(pmd.materials.size());
  for (const PmdMaterial& m : pmd.materials) {
    out.f32(m.diffuse.r);
    out.f32(m.diffuse.g);
    out.f32(m.diffuse.b);
    out.f32(m.diffuse.a);
    out.f32(m.power);
    out.f32(m.specular.r);
    out.f32(m.specular.g);
    out.f32(m.specular.b);
    out.f32(m.ambient.r);
    out.f32(m.ambient.g);
    out.f32(m.ambient.b);
    out.u8(m.toon);
    out.u8(m.edge);
    out.u32(static_cast<uint32>(m.faceVertexCount));
    out.name(20, true, m.texture);
  }
}

// The bone count is 16 bits. Each bone has a 20-byte name, parent, tail, a type byte, ikParent and
// its head position.
void writeBones(PmdSink& out, const PmdData& pmd) {
  out.u16(static_cast<int32>(pmd.bones.size()));
  for (const PmdBone& b : pmd.bones) {
    out.name(20, true, b.name);
    out.u16(b.parent);
    out.u16(b.tail);
    out.u8(b.type);
    out.u16(b.ikParent);
    out.vec3(b.head);
  }
}

// The child count is written as one byte before the iteration count, and the children themselves
// follow the control float.
void writeIks(PmdSink& out, const PmdData& pmd) {
  out.u16(static_cast<int32>(pmd.iks.size()));
  for (const PmdIk& ik : pmd.iks) {
    out.u16(ik.bone);
    out.u16(ik.target);
    out.u8(static_cast<int32>(ik.children.size()));
    out.u16(ik.iterations);
    out.f32(ik.control);
    for (int32 child : ik.children) out.u16(child);
    out.endRecord();
  }
}

void writeMorphs(PmdSink& out, const PmdData& pmd) {
  out.u16(static_cast<int32>(pmd.morphs.size()));
  for (const PmdMorph& m : pmd.morphs) {
    // Using the shorter of the two lists means neither is read past its end when their lengths
    // differ.
    const size_t items = std::min(m.indices.size(), m.offsets.size());
    out.name(20, true, m.name);
    out.count32(items);
    out.u8(m.type);
    for (size_t i = 0; i < items; ++i) {
      out.u32(static_cast<uint32>(m.indices[i]));
      out.vec3(m.offsets[i]);
      out.endRecord();
    }
  }
  // A second list follows: the morph names again, with an 8-bit count.
  out.u8(static_cast<int32>(pmd.morphs.size()));
  for (const PmdMorph& m : pmd.morphs) out.name(20, true, m.name);
}

void writeFrames(PmdSink& out, const PmdData& pmd) {
  // Frame names take 50 bytes each.
  out.u8(static_cast<int32>(pmd.frames.size()));
  for (const PmdDisplayFrame& f : pmd.frames) out.name(50, true, f.name);

  size_t entries = 0;
  for (const PmdDisplayFrame& f : pmd.frames) entries += f.bones.size();
  out.count32(entries);
  // Each bone entry is tagged with its frame's 1-based position, so the bones of the first frame
  // carry 1.
  int32 number = 1;
  for (const PmdDisplayFrame& f : pmd.frames) {
    for (int32 bone : f.bones) {
      out.u16(bone);
      out.u8(number);
      out.endRecord();
    }
    ++number;
  }
}

void writeEnglish(PmdSink& out, const PmdData& pmd) {
  // The flag 1 marks the English section as present. The English model name uses all 20 bytes,
  // with no byte kept back as a terminator.
  out.u8(1);
  out.name(20, false, pmd.englishName);
  out.name(256, true, pmd.englishComment);
  // These names follow in the same order and number as the bones, morphs and frames written
  // earlier, which is the only thing that matches each name to its item.
  for (const PmdBone& b : pmd.bones) out.name(20, true, b.englishName);
  for (const PmdMorph& m : pmd.morphs) out.name(20, true, m.englishName);
  for (const PmdDisplayFrame& f : pmd.frames) out.name(50, true, f.englishName);
}

void writeToonNames(PmdSink& out) {
  // There are ten names of 100 bytes each, with k padded to "01" through "10".
  for (int k = 1; k <= 10; ++k) out.name(100, true, makeToonFileName(s3d::Pad(k, 2, u'0')));
}

// Each rigid body holds a 20-byte name, a 16-bit bone, group and shape as bytes, a 16-bit mask,
// three vectors, five floats and a mode byte.
void writeRigidBodies(PmdSink& out, const PmdData& pmd) {
  out.count32(pmd.rigidBodies.size());
  for (const PmdRigidBody& r : pmd.rigidBodies) {
    out.name(20, true, r.name);
    out.u16(r.bone);
    out.u8(r.group);
    out.u16(r.mask);
    out.u8(r.shape);
    out.vec3(r.size);
    out.vec3(r.position);
    out.vec3(r.rotation);
    out.f32(r.mass);
    out.f32(r.linearDamping);
    out.f32(r.angularDamping);
    out.f32(r.restitution);
    out.f32(r.friction);
    out.u8(r.mode);
  }
}

void writeJoints(PmdSink& out, const PmdData& pmd) {
  out.count32(pmd.joints.size());
  for (const PmdJoint& j : pmd.joints) {
    out.name(20, true, j.name);
    // Unlike bones, the rigid body numbers of a joint are 32 bits.
    out.u32(static_cast<uint32>(j.rigidA));
    out.u32(static_cast<uint32>(j.rigidB));
    // Eight vectors are written in this fixed order.
    for (const Vec3* v : {&j.position, &j.rotation, &j.moveMin, &j.moveMax, &j.rotationMin, &j.rotationMax,
                          &j.springMove, &j.springRotation})
      out.vec3(*v);
  }
}

}  // namespace

// The sections are written in the file's own layout order, so moving a call would misplace every
// later section for a reader. The result is finish's: false if any write came short.
bool writePmd(const PmdData& pmd, s3d::BinaryWriter writer) {
  PmdSink out(writer);
  writeHeader(out, pmd);
  writeVertices(out, pmd);
  writeFaces(out, pmd);
  writeMaterials(out, pmd);
  writeBones(out, pmd);
  writeIks(out, pmd);
  writeMorphs(out, pmd);
  writeFrames(out, pmd);
  writeEnglish(out, pmd);
  writeToonNames(out);
  writeRigidBodies(out, pmd);
  writeJoints(out, pmd);
  return out.finish();
}

}  // namespace vantrel
