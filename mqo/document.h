// The in-memory form of one Metasequoia text document (MQO).
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <span>

#include "platform/math.h"
#include "platform/string.h"

namespace vantrel {

using s3d::Array;
using s3d::ColorF;
using s3d::int32;
using s3d::Optional;
using s3d::String;
using s3d::uint32;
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

// The elements of one face's list, a piece of the object's flat list of them.
template <class T>
class MqoFaceList : public std::span<const T> {
 public:
  using std::span<const T>::span;
  MqoFaceList() = default;
  MqoFaceList(std::span<const T> list) : std::span<const T>(list) {}
  friend bool operator==(MqoFaceList a, MqoFaceList b) { return std::ranges::equal(a, b); }
};

// One face of an object, looking into the object's lists (valid while they are unchanged).
struct MqoFace {
  MqoFaceList<int32> vertexIndices;
  int32 material = 0;
  MqoFaceList<Vec2> uvs;
  int32 uid = 0;
  MqoFaceList<double> crs;
};

// One face with lists of its own, for code that makes faces one at a time.
struct MqoFaceValues {
  Array<int32> vertexIndices;
  int32 material = 0;
  Array<Vec2> uvs;
  int32 uid = 0;
  Array<double> crs;

  MqoFace view() const { return {vertexIndices, material, uvs, uid, crs}; }
};

// The faces of an object as a few flat lists, no heap block per face: a million faces are
// most of a big model. Face f's corners are vertexIndices_[cornerStart(f), cornerEnds_[f]),
// and so on; the UID and CRS lists exist only once some face gives one.
class MqoFaces {
 public:
  class iterator {
   public:
    using value_type = MqoFace;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const MqoFaces* faces, size_t f) : faces_(faces), f_(f) {}
    MqoFace operator*() const { return (*faces_)[f_]; }
    iterator& operator++() {
      ++f_;
      return *this;
    }
    iterator operator++(int) { return {faces_, f_++}; }
    friend bool operator==(const iterator&, const iterator&) = default;

   private:
    const MqoFaces* faces_ = nullptr;
    size_t f_ = 0;
  };

  MqoFaces() = default;
  MqoFaces(std::initializer_list<MqoFaceValues> faces) {
    for (const MqoFaceValues& face : faces) push_back(face.view());
  }

  size_t size() const { return materials_.size(); }
  bool empty() const { return materials_.empty(); }
  MqoFace operator[](size_t f) const {
    const size_t corners = start(cornerEnds_, f);
    const size_t uvs = start(uvEnds_, f);
    const size_t crs = hasCrs_ ? start(crsEnds_, f) : 0;
    return {{vertexIndices_.data() + corners, cornerEnds_[f] - corners},
            materials_[f],
            {uvs_.data() + uvs, uvEnds_[f] - uvs},
            hasUids_ ? uids_[f] : 0,
            {crs_.data() + crs, hasCrs_ ? crsEnds_[f] - crs : 0}};
  }
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size()}; }

  void push_back(const MqoFace& face) {
    vertexIndices_.insert(vertexIndices_.end(), face.vertexIndices.begin(), face.vertexIndices.end());
    uvs_.insert(uvs_.end(), face.uvs.begin(), face.uvs.end());
    crs_.insert(crs_.end(), face.crs.begin(), face.crs.end());
    endFace(face.material, face.uid);
  }
  void push_back(const MqoFaceValues& face) { push_back(face.view()); }
  // The faces of other after these.
  void append(const MqoFaces& other) {
    for (const MqoFace& face : other) push_back(face);
  }

  // A face built in place: its corners, texture coordinates and CRS values pushed, then endFace.
  void pushCorner(int32 vertex) { vertexIndices_.push_back(vertex); }
  void pushUv(const Vec2& uv) { uvs_.push_back(uv); }
  void pushCrs(double value) { crs_.push_back(value); }
  void endFace(int32 material, int32 uid) {
    endList(cornerEnds_, vertexIndices_.size());
    endList(uvEnds_, uvs_.size());
    if (!hasCrs_ && !crs_.empty()) {
      crsEnds_.assign(size(), 0);
      hasCrs_ = true;
    }
    if (hasCrs_) endList(crsEnds_, crs_.size());
    if (!hasUids_ && uid != 0) {
      uids_.assign(size(), 0);
      hasUids_ = true;
    }
    if (hasUids_) uids_.push_back(uid);
    materials_.push_back(material);
  }
  // Drops the faces from the f'th on.
  void resize(size_t f) {
    if (f >= size()) return;
    vertexIndices_.resize(start(cornerEnds_, f));
    uvs_.resize(start(uvEnds_, f));
    if (hasCrs_) {
      crs_.resize(start(crsEnds_, f));
      crsEnds_.resize(f);
    }
    if (hasUids_) uids_.resize(f);
    cornerEnds_.resize(f);
    uvEnds_.resize(f);
    materials_.resize(f);
  }
  // Room for faces more faces of corners more corners in all.
  void reserve(size_t faces, size_t corners) {
    cornerEnds_.reserve(size() + faces);
    uvEnds_.reserve(size() + faces);
    materials_.reserve(size() + faces);
    vertexIndices_.reserve(vertexIndices_.size() + corners);
  }
  void shrink_to_fit() {
    for (auto* list : {&cornerEnds_, &uvEnds_, &crsEnds_}) list->shrink_to_fit();
    materials_.shrink_to_fit();
    vertexIndices_.shrink_to_fit();
    uvs_.shrink_to_fit();
    uids_.shrink_to_fit();
    crs_.shrink_to_fit();
  }
  size_t corners() const { return vertexIndices_.size(); }
  // The memory the lists hold, used or not.
  size_t reservedBytes() const {
    return (cornerEnds_.capacity() + uvEnds_.capacity() + crsEnds_.capacity()) * sizeof(uint32) +
           (materials_.capacity() + vertexIndices_.capacity() + uids_.capacity()) * sizeof(int32) +
           uvs_.capacity() * sizeof(Vec2) + crs_.capacity() * sizeof(double);
  }

  friend bool operator==(const MqoFaces& a, const MqoFaces& b) {
    if (a.size() != b.size()) return false;
    for (size_t f = 0; f < a.size(); ++f) {
      const MqoFace x = a[f];
      const MqoFace y = b[f];
      if (x.vertexIndices != y.vertexIndices || x.material != y.material || x.uvs != y.uvs || x.uid != y.uid ||
          x.crs != y.crs) {
        return false;
      }
    }
    return true;
  }

 private:
  static size_t start(const Array<uint32>& ends, size_t f) { return f == 0 ? 0 : ends[f - 1]; }
  // More than 2^32 corners in one object would need tens of gigabytes of text and memory.
  static void endList(Array<uint32>& ends, size_t end) {
    if (end > UINT32_MAX) throw std::bad_alloc();
    ends.push_back(static_cast<uint32>(end));
  }

  Array<uint32> cornerEnds_;
  Array<int32> materials_;
  Array<int32> vertexIndices_;
  Array<uint32> uvEnds_;
  Array<Vec2> uvs_;
  Array<int32> uids_;  // empty while every face's is 0
  Array<uint32> crsEnds_;
  Array<double> crs_;
  bool hasUids_ = false;
  bool hasCrs_ = false;  // else crsEnds_ is empty: no face has CRS values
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
